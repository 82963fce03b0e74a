// The GTK shell's inner state, shared by its source files. Everything here
// is touched on the main thread only, except where a member says otherwise.
#pragma once
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/global_shortcuts_portal.h"
#include "platform/gtk/gtk_shell.h"
#include "platform/status_notifier_item.h"

namespace corvane::gtk {

// The scheme and host the embedded page is served under.
inline constexpr const char* kAssetScheme = "corvane-app";
inline constexpr const char* kAssetOrigin = "corvane-app://localhost";

class SecretStore;

struct GtkShell::Impl {
  explicit Impl(ShellOptions o);
  ~Impl();

  ShellOptions options;
  AppConfig config;
  std::shared_ptr<const AssetIndex> assets;
  ShellHandlers handlers;
  std::vector<std::string> facilities;
  std::thread::id main_thread = std::this_thread::get_id();

  GtkApplication* app = nullptr;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  bool started = false;
  int exit_code = 0;
  bool restart = false;
  std::vector<std::string> first_argv;
  std::vector<std::string> first_deep_links;  // read on the main thread, copied under the mutex
  std::mutex links_mutex;

  // The token that the top frame's bridge adds to every message; sub-frames
  // never see it.
  std::string bridge_token;

  // Events waiting for the main loop (any thread), then for the page to load.
  std::mutex events_mutex;
  std::deque<std::pair<std::string, std::string>> events;
  bool events_scheduled = false;
  bool page_ready = false;
  std::deque<std::pair<std::string, std::string>> held_events;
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
  GtkWidget* tray_menu = nullptr;  // the same menu as a popup, for hosts that ask for one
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
  void flush_events();
  void deliver(const std::string& event, const std::string& payload);
  void handle_message(JSCValue* value, WebKitScriptMessageReply* reply);
  void answer(WebKitScriptMessageReply* reply, JSCContext* ctx, bool ok, const std::string& text);

  // plugins.cpp
  void plugin_call(const std::string& cmd, const nlohmann::json& args, Reply reply);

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

// Shared texts.
std::string gerror_text(GError* error);  // frees the error

}  // namespace corvane::gtk
