// The desktop shell on Linux: GTK 3 with a WebKitGTK web view, one instance
// per user session (GtkApplication over D-Bus), a StatusNotifierItem tray, an X key
// grab for the shortcut, libnotify notifications, GIO for opening files and links and the
// Secret Service for the protected store.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/app_config.h"
#include "platform/bridge.h"
#include "platform/gtk/assets.h"
#include "platform/shell.h"

namespace corvane::gtk {

struct ShellHandlers {
  // A named command from the page; false when no command has that name.
  Bridge::Commands command;
  // Once, on the main thread, after window "main" exists. The process's own arguments.
  std::function<void(const std::vector<std::string>& argv)> setup;
  // The close request of a window; true cancels the close.
  std::function<bool(const std::string& label)> close_requested;
  // A later launch's arguments (program path first) and working directory.
  std::function<void(const std::vector<std::string>& argv, const std::string& cwd)> second_instance;
};

struct ShellOptions {
  std::string identifier;   // the application id: bus name and data folder
  bool automation = false;  // allow a WebDriver session to drive the main web view
};

class GtkShell final : public Shell {
 public:
  explicit GtkShell(ShellOptions options);
  ~GtkShell() override;

  // Facilities, in the order the program registers them ("dialog", ...).
  void register_facility(const std::string& name);

  // The single-instance guard. True when the program already runs in this
  // session; `forward` then hands it this process's arguments and working
  // directory and answers the exit code for this process.
  bool another_instance_runs();
  int forward(int argc, char** argv);

  void set_handlers(ShellHandlers handlers);
  void configure(AppConfig config, std::shared_ptr<const AssetIndex> assets);

  // Runs the event loop; answers the exit code asked for.
  int run(int argc, char** argv);
  bool restart_requested() const;
  // Replaces this process with a new run of the program (after run()).
  void exec_restart(int argc, char** argv);

  // Shell
  Status emit(std::string_view event, std::string payload_json) override;
  std::uint64_t page_generation() const override;
  void show_main_window() override;
  void hide_main_window() override;
  void focus_main_window() override;
  void unminimize_main_window() override;
  Status set_up_tray(TraySpec spec) override;
  Status register_shortcut(const std::string& accelerator, std::function<void(bool pressed)> handler) override;
  Status notify(const std::string& title, const std::string& body) override;
  void show_message(const MessageDialog& dialog) override;
  bool ask(const QuestionDialog& dialog) override;
  Status open_url(const std::string& url) override;
  Status open_path(const std::string& path) override;
  Status reveal_path(const std::string& path) override;
  std::optional<std::string> app_data_dir() override;
  std::vector<std::string> current_deep_links() override;
  void exit(int code) override;
  void restart() override;
  void present_dialog(const PageDialog& dialog, std::function<void(bool accepted)> done) override;
  void choose_files(const FileDialog& dialog,
                    std::function<void(std::optional<std::vector<std::string>> paths)> done) override;
  void start_window_drag() override;
  void store_get(const std::string& key, std::function<void(Outcome<std::optional<std::string>>)> done) override;
  void store_set(const std::string& key, const std::string& value, std::function<void(Status)> done) override;
  void store_delete(const std::string& key, std::function<void(Status)> done) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane::gtk
