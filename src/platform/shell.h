// The desktop shell layer: everything the program needs of the desktop.
// The GTK backend (platform/gtk) serves the real program; tests use a
// recording double. Methods marked "any thread" may be called from worker
// threads; the backend hands the work to the main loop itself. The page's
// own plug-in calls (plugin_calls.h) reach the desktop through the methods
// at the end.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace corvane {

struct TrayMenuItem {
  std::string id;
  std::string text;
  bool enabled = true;
};

struct TraySpec {
  std::string png;  // the tray image, PNG bytes
  std::string tooltip;
  std::vector<TrayMenuItem> menu;
  std::function<void(const std::string& item_id)> on_menu;
  std::function<void()> on_click;  // a primary click on the icon
};

enum class DialogKind { info, warning, error };

struct MessageDialog {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::info;
};

struct QuestionDialog {
  std::string title;
  std::string message;
  std::string yes_label = "Yes";
  std::string no_label = "No";
};

// A message box the page asks for: one button, or two when it asks.
struct PageDialog {
  std::string title;
  std::string message;
  DialogKind kind = DialogKind::info;
  bool question = false;
  std::string ok_label = "OK";      // the yes button of a question
  std::string cancel_label = "No";  // a question's other button
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot, any letter case; "*" is every file
};

struct FileDialog {
  enum class Mode { open, open_folder, save };
  Mode mode = Mode::open;
  std::string title;
  bool multiple = false;                // open only
  std::vector<FileFilter> filters;      // not for folders
  std::string default_path;             // a folder, or a file (its folder and, to save, its name)
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Emits an event to every window and listener of the page. Any thread;
  // events from one thread arrive in the order they were emitted.
  // `event` is one of page_events.h, `payload_json` is JSON text.
  virtual Status emit(std::string_view event, std::string payload_json) = 0;

  // How many times the page has started loading. A stream the page opens
  // belongs to the page of that count and ends once another load has
  // replaced it (a reload, or the page reloaded after its web process
  // ended): nothing is left to read it or to cancel it. Any thread.
  virtual std::uint64_t page_generation() const { return 0; }

  // Window "main". Main thread (the backend also accepts other threads).
  virtual void show_main_window() = 0;
  virtual void hide_main_window() = 0;
  virtual void focus_main_window() = 0;
  virtual void unminimize_main_window() = 0;

  // Tray icon with its menu. Main thread.
  virtual Status set_up_tray(TraySpec spec) = 0;
  // A system-wide shortcut such as "CmdOrCtrl+Shift+C"; the handler runs on
  // the main thread with true for a press and false for a release.
  virtual Status register_shortcut(const std::string& accelerator, std::function<void(bool pressed)> handler) = 0;

  // A desktop notification. Any thread.
  virtual Status notify(const std::string& title, const std::string& body) = 0;

  // Modal dialogs. Called from a worker thread: they block it until the user
  // answers; never call them on the main thread.
  virtual void show_message(const MessageDialog& dialog) = 0;
  virtual bool ask(const QuestionDialog& dialog) = 0;

  // Default applications and the file manager. Any thread.
  virtual Status open_url(const std::string& url) = 0;
  virtual Status open_path(const std::string& path) = 0;
  virtual Status reveal_path(const std::string& path) = 0;

  // The program's per-user data folder (holds the tray-hint marker), or
  // nothing when it cannot be determined.
  virtual std::optional<std::string> app_data_dir() = 0;

  // Deep links the first launch was started with (corvane:// or brindlefox://).
  virtual std::vector<std::string> current_deep_links() = 0;

  // Ends the process with the code / starts the program anew and ends this one.
  virtual void exit(int code) = 0;
  virtual void restart() = 0;

  // ---- for the page's plug-in calls: main thread, never blocking; each
  // `done` runs once, on the main thread.

  // The page's message box; `done` gets whether the user chose the first
  // (ok, yes) button.
  virtual void present_dialog(const PageDialog& dialog, std::function<void(bool accepted)> done) = 0;
  // The chosen paths, or nothing when the user cancelled.
  virtual void choose_files(const FileDialog& dialog,
                            std::function<void(std::optional<std::vector<std::string>> paths)> done) = 0;
  // Moves window "main" with the pointer, from the last button press on it.
  virtual void start_window_drag() = 0;

  // The protected per-user store (the page's session record).
  virtual void store_get(const std::string& key, std::function<void(Outcome<std::optional<std::string>>)> done) = 0;
  virtual void store_set(const std::string& key, const std::string& value, std::function<void(Status)> done) = 0;
  virtual void store_delete(const std::string& key, std::function<void(Status)> done) = 0;
};

}  // namespace corvane
