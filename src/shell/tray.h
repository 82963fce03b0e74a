// The tray icon and its menu.
#pragma once
#include <string>

#include "shell/command.h"

namespace corvane {

// Builds the tray icon with its menu ("show", "quit") and registers it with
// the shell. When it cannot, nothing is registered.
Status setup_tray(App& app);

// A click on the icon: shows and focuses window "main".
void handle_tray_icon_event(App& app);
// A menu choice by item id: "show" shows the window, "quit" exits with 0.
void handle_tray_menu_event(App& app, const std::string& item_id);

// Shows window "main" and gives it the focus (failures are ignored).
void show_and_focus_main_window(App& app);

}  // namespace corvane
