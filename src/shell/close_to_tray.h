// Closing window "main" only hides it; the first time, a notice says the
// program keeps running in the tray.
#pragma once
#include <string>

#include "shell/command.h"

namespace corvane {

enum class WindowEventKind { close_requested, other };

struct WindowEvent {
  WindowEventKind kind = WindowEventKind::other;
  bool prevent_close = false;  // set by the handler to cancel the close
};

inline constexpr const char* kTrayHintMarker = "tray-hint-shown";

// The window-event handler: acts only on a close request of window "main".
void handle_window_event(App& app, const std::string& window_label, WindowEvent& event);

// Shows the one-time notice unless the marker exists, then writes the marker.
void show_tray_hint_once(App& app);

}  // namespace corvane
