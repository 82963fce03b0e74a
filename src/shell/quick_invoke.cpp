#include "shell/quick_invoke.h"

#include <spdlog/spdlog.h>

#include "platform/page_events.h"
#include "shell/tray.h"

namespace corvane {

Status setup_global_shortcuts(App& app) {
  Status registered = app.shell.register_shortcut(
      kQuickInvokeAccelerator, [app](bool pressed) mutable { handle_quick_invoke_shortcut(app, pressed); });
  if (!registered.ok()) return registered;
  spdlog::info("Global shortcuts registered");
  return Status::done();
}

void handle_quick_invoke_shortcut(App& app, bool pressed) {
  if (!pressed) return;
  spdlog::info("Quick invoke shortcut triggered");
  // The page opens its quick-entry box on the event; a box in a hidden
  // window would be no use, so the window comes forward first.
  show_and_focus_main_window(app);
  if (Status emitted = app.shell.emit(page_events::quick_invoke, "null"); !emitted.ok())
    spdlog::error("Failed to emit quick-invoke event: {}", emitted.error());
}

}  // namespace corvane
