/*
 * Turns a close request on the main window into a hide, then shows the tray notice if needed. A
 * marker file in the app data directory remembers the notice between runs, so if it can't be
 * written the notice comes back at the next close.
 */
#include "shell/close_to_tray.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace corvane {

void handle_window_event(App& app, const std::string& window_label, WindowEvent& event) {
  if (window_label != "main" || event.kind != WindowEventKind::close_requested) return;
  event.prevent_close = true;
  app.shell.hide_main_window();
  show_tray_hint_once(app);
}

void show_tray_hint_once(App& app) {
  namespace fs = std::filesystem;
  auto dir = app.shell.app_data_dir();
  // With no data directory nothing could record the notice, so it is not shown at all.
  if (!dir || dir->empty()) return;
  const fs::path marker = fs::path(*dir) / kTrayHintMarker;
  std::error_code ec;
  // Any entry of that name counts, whatever it holds.
  if (fs::exists(fs::symlink_status(marker, ec)) || fs::exists(marker, ec)) return;

  app.shell.notify("Corvane is still running", "Corvane keeps running — right-click the tray icon to quit.");

  fs::create_directories(*dir, ec);
  std::ofstream out(marker, std::ios::binary | std::ios::trunc);
  if (out) out << "1";
}

}  // namespace corvane
