/*
 * Describes the tray icon to the shell and turns its clicks and menu choices into calls on the
 * main window or an exit.
 */
#include "shell/tray.h"

#include "shell/tray_image.h"

namespace corvane {

Status setup_tray(App& app) {
  TraySpec spec;
  spec.menu = {{"show", "Show Corvane", true}, {"quit", "Quit", true}};
  spec.png = std::string(tray_image_png());  // decoded by the shell
  spec.tooltip = "Corvane Desktop";
  // The handler keeps its own copy of app, because it runs after this call's reference may be
  // gone; mutable lets it pass that copy on as a non-const App&.
  spec.on_menu = [app](const std::string& id) mutable { handle_tray_menu_event(app, id); };
  spec.on_click = [app]() mutable { handle_tray_icon_event(app); };
  return app.shell.set_up_tray(std::move(spec));
}

void show_and_focus_main_window(App& app) {
  app.shell.show_main_window();
  app.shell.focus_main_window();
}

void handle_tray_icon_event(App& app) { show_and_focus_main_window(app); }

void handle_tray_menu_event(App& app, const std::string& item_id) {
  if (item_id == "show") show_and_focus_main_window(app);
  else if (item_id == "quit") app.shell.exit(0);
}

}  // namespace corvane
