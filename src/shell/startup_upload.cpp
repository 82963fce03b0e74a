/*
 * Queues one delayed task that sends the paths as a JSON array; Runtime's destructor waits for it.
 */
#include "shell/startup_upload.h"

#include "platform/page_events.h"

namespace corvane {

void emit_startup_cli_upload(App app, std::vector<std::string> paths) {
  app.runtime.after(kStartupUploadDelay, [app, paths = std::move(paths)] {
    app.shell.emit(page_events::vaultry_cli_upload, dump_json(json(paths)));  // a failure is ignored
  });
}

}  // namespace corvane
