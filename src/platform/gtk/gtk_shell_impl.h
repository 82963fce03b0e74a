// The GTK shell's inner state, shared by its source files. Everything here
// is touched on the main thread only, except where a member says otherwise.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/bridge.h"
#include "platform/global_shortcuts_portal.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/gtk/handles.h"
#include "platform/page_event_queue.h"
#include "platform/shell_without_gl.h"
#include "platform/status_notifier_item.h"

namespace corvane::gtk {

class SecretStore;

struct GtkShell::Impl {
  Impl(GtkShell& shell, ShellOptions o);
  ~Impl();

  GtkShell& shell;  // the Shell the bridge's plug-in calls reach
  ShellOptions options;
  AppConfig config;
  std::shared_ptr<const AssetIndex> assets;
  ShellHandlers handlers;
  std::vector<std::string> facilities;
  std::thread::id main_thread = std::this_thread::get_id();

  // Whether the machine has a GPU, looked at once; without one the shell
  // keeps GL out of its own process until the web context exists.
  bool gpu = false;
  ShellWithoutGl without_gl;

  Owned<GtkApplication> app;
  // The window and its web view belong to GTK (the window is destroyed, the
  // view with it, in close_web_view).
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  Owned<WebKitWebContext> context;
  Owned<WebKitUserContentManager> content;
  bool started = false;
  int exit_code = 0;
  bool restart = false;
  std::vector<std::string> first_argv;
  std::vector<std::string> first_deep_links;  // read on the main thread, copied under the mutex
  std::mutex links_mutex;

  // The page's calls; made with the web view, with this run's token.
  std::unique_ptr<Bridge> bridge;

  // Events for the page (pushed from any thread).
  PageEventQueue events;
  std::atomic<bool> shutting_down{false};

  // The last button press on the web view (for window dragging).
  struct Press {
    guint button;
    gint x_root, y_root;
    guint32 time;
  };
  std::optional<Press> last_press;

  // The last web link the user followed (opened in the browser if it would
  // replace the page).
  std::string followed_link;

  // File drops: the URIs offered by the current drag, and whether it was dropped.
  GdkDragContext* dropped_context = nullptr;

  // Tray, shortcut.
  std::unique_ptr<StatusNotifierItem> status_item;
  Owned<GtkWidget> tray_menu;  // the same menu as a popup, for hosts that ask for one
  std::unique_ptr<GlobalShortcutsPortal> shortcut_portal;
  TraySpec tray;
  std::function<void(bool)> shortcut_handler;
  std::string shortcut_keys;

  std::unique_ptr<SecretStore> store;

  bool on_main() const { return std::this_thread::get_id() == main_thread; }

  // Runs `fn` on the main thread: at once when already there, else posted.
  void post(std::function<void()> fn);
  // Runs `fn` on the main thread and waits for its answer.
  template <class F>
  auto call(F fn) -> decltype(fn()) {
    if (on_main()) return fn();
    auto task = std::make_shared<std::packaged_task<decltype(fn())()>>(std::move(fn));
    auto future = task->get_future();
    post([task] { (*task)(); });
    return future.get();
  }

  // gtk_shell.cpp
  void activate_first(GApplicationCommandLine* cmdline);
  void build_window();
  // After the loop: closes the window and lets the page's storage reach the disk.
  void close_web_view();
  std::string data_dir() const;

  // web_view.cpp
  void build_web_view();

  // web_view_bridge.cpp
  void connect_bridge();
  void receive_message(JSCValue* value, WebKitScriptMessageReply* reply);
  // Delivers the events that wait, once the page is there.
  void flush_events();
  void deliver(std::string batch);  // PageEventQueue::take() text

  // file_drop.cpp
  void accept_file_drops();

  // dialogs.cpp
  // A modal message box; `answered` gets the id of the button chosen.
  void run_message_box(GtkMessageType type, const std::string& title, const std::string& message,
                       const std::vector<std::pair<std::string, int>>& buttons, int default_response,
                       std::function<void(int response)> answered);
  void run_file_chooser(const FileDialog& dialog, std::function<void(std::optional<std::vector<std::string>>)> done);

  // tray_item.cpp / shortcut.cpp
  Status build_tray(TraySpec spec);
  Status bind_shortcut(const std::string& accelerator, std::function<void(bool)> handler);
  Status bind_through_portal(const std::string& accelerator, std::function<void(bool)> handler);

  // desktop.cpp
  Status show_notification(const std::string& title, const std::string& body);
  Status launch_url(const std::string& url);
  Status launch_path(const std::string& path);
  Status reveal(const std::string& path);
};

// The error's text, and frees the error.
std::string gerror_text(GError* error);

}  // namespace corvane::gtk
