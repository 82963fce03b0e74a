// The system-wide quick-invoke shortcut.
#pragma once

#include "shell/command.h"

namespace corvane {

inline constexpr const char* kQuickInvokeAccelerator = "CmdOrCtrl+Shift+C";

// Registers the shortcut.
Status setup_global_shortcuts(App& app);

// A press emits "quick-invoke" (payload null); a release does nothing.
void handle_quick_invoke_shortcut(App& app, bool pressed);

}  // namespace corvane
