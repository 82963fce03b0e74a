#include "shell/quick_invoke.h"

#include <spdlog/spdlog.h>

#include "shell/tray.h"

namespace corvane {

std::optional<std::string> setup_global_shortcuts(App& app) {
  if (auto err = app.shell.register_shortcut(
          kQuickInvokeAccelerator, [app](bool pressed) mutable { handle_quick_invoke_shortcut(app, pressed); }))
    return err;
  spdlog::info("Global shortcuts registered");
  return std::nullopt;
}

void handle_quick_invoke_shortcut(App& app, bool pressed) {
  if (!pressed) return;
  spdlog::info("Quick invoke shortcut triggered");
  // The page opens its quick-entry box on the event; a box in a hidden
  // window would be no use, so the window comes forward first.
  show_and_focus_main_window(app);
  if (auto err = app.shell.emit("quick-invoke", "null"))
    spdlog::error("Failed to emit quick-invoke event: {}", *err);
}

}  // namespace corvane
