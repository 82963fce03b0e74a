/*
 * Runs the start-up steps one after another; a tray or shortcut that fails is logged and doesn't
 * stop the rest. The state must already hold the saved folders, because restoring reads them from
 * there.
 */
#include "shell/setup_app.h"

#include <spdlog/spdlog.h>

#include "shell/quick_invoke.h"
#include "shell/second_instance.h"
#include "shell/startup_upload.h"
#include "shell/tray.h"
#include "shell/update_flow.h"
#include "shell/watched_folders.h"

namespace corvane {

void setup_app(App& app, const std::vector<std::string>& argv) {
  if (Status tray = setup_tray(app); !tray.ok()) spdlog::error("Failed to setup system tray: {}", tray.error());
  if (Status shortcut = setup_global_shortcuts(app); !shortcut.ok())
    spdlog::error("Failed to setup global shortcuts: {}", shortcut.error());
  spdlog::info("Double-tap Control listener: not supported on this platform yet");
  schedule_update_check_on_open(app);
  restore_watched_folders(app);

  // The same collector serves second launches, but here the page may still be loading, so the
  // paths go out after a delay.
  if (auto paths = collect_cli_upload_paths(argv); !paths.empty()) {
    spdlog::info("Initial launch with --vaultry-upload: {} paths", paths.size());
    emit_startup_cli_upload(app, std::move(paths));
  }
  spdlog::info("Corvane Desktop ready");
}

}  // namespace corvane
