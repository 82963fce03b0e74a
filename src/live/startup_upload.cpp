#include "live/startup_upload.h"

namespace corvane {

void emit_startup_cli_upload(App app, std::vector<std::string> paths) {
  app.runtime.after(kStartupUploadDelay, [app, paths = std::move(paths)] {
    app.shell.emit("bf-vaultry-cli-upload", dump_json(json(paths)));  // a failure is ignored
  });
}

}  // namespace corvane
