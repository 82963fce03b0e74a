// The tray item and the shortcut portal against peers of the test's own on
// a private session bus: a panel that appears after the program, and a
// portal that refuses. These are GIO pieces of the platform layer, so the
// test speaks GIO itself.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/global_shortcuts_portal.h"
#include "platform/status_notifier_item.h"

namespace corvane {
namespace {

// Runs the default main context until `done` or the time is up.
bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
  // The condition is tested before the clock, so one that already holds returns true even with a
  // limit of zero. A `done` that always says false turns this into a plain "keep serving events
  // for this long".
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    // FALSE keeps the iteration from blocking: with no event pending, a blocking one would never
    // get back to the time check. The 1 ms sleep keeps the loop from spinning.
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
  return true;
}

// One bus daemon serves the whole suite, while each test makes its own peer on demand and TearDown
// closes it. Names a peer took go away with its connection, so a test starts with no panel or
// portal on the bus.
class PrivateBus : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
    // Besides starting the daemon, this points DBUS_SESSION_BUS_ADDRESS at it, which is how code
    // that asks for the session bus ends up here and not on the desktop's own bus.
    g_test_dbus_up(bus_);
  }
  static void TearDownTestSuite() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }

  // A second client on the bus, standing in for the panel or the portal. It
  // runs its own main loop on a thread of its own, so the code under test
  // may wait on it synchronously.
  GDBusConnection* peer() {
    if (!peer_) {
      peer_context_ = g_main_context_new();
      peer_loop_ = g_main_loop_new(peer_context_, FALSE);
      // The thread does not exist yet, so on_peer runs this inline and `peer_` is set before
      // peer() goes on. Starting the thread first would send the call through the loop instead.
      on_peer([this] {
        peer_ = g_dbus_connection_new_for_address_sync(g_test_dbus_get_bus_address(bus_),
                                                       static_cast<GDBusConnectionFlags>(
                                                           G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                           G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                       nullptr, nullptr, nullptr);
      });
      peer_thread_ = std::thread([this] {
        g_main_context_push_thread_default(peer_context_);
        g_main_loop_run(peer_loop_);
        g_main_context_pop_thread_default(peer_context_);
      });
    }
    return peer_;
  }

  // Runs `fn` with the peer's context as the thread default, so what it
  // registers is served by the peer's thread. Once that thread runs it owns
  // the context, and another thread cannot make it its default: `fn` is then
  // handed to the peer's thread and waited for.
  void on_peer(const std::function<void()>& fn) {
    if (!peer_thread_.joinable()) {
      g_main_context_push_thread_default(peer_context_);
      fn();
      g_main_context_pop_thread_default(peer_context_);
      return;
    }
    // Lives on this stack frame and is passed by address, which works because the wait below does
    // not return before the peer's thread has fulfilled the promise.
    struct Call {
      const std::function<void()>* fn;
      std::promise<void> done;
    } call{&fn, {}};
    auto finished = call.done.get_future();
    // The caller's thread does not have the peer's context as its default, so GLib queues the call
    // as a source there. It is kept until the loop runs, even if the thread has only just been
    // started.
    g_main_context_invoke(peer_context_, [](gpointer data) -> gboolean {
      auto* c = static_cast<Call*>(data);
      (*c->fn)();
      c->done.set_value();
      return G_SOURCE_REMOVE;
    }, &call);
    finished.wait();
  }

  // Exports `xml`'s interface at `path` on the peer and takes `name`.
  void serve(const char* name, const char* path, const char* xml, GDBusInterfaceMethodCallFunc on_call,
             GDBusInterfaceGetPropertyFunc on_get, gpointer data) {
    GDBusConnection* conn = peer();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    static GDBusInterfaceVTable vtable;
    vtable = {on_call, on_get, nullptr, {}};
    guint id = 0;
    // GIO delivers method calls in the context that was the thread default at registration, hence
    // on_peer. The object is exported before the name is requested, so a client that reacts to the
    // name's appearance already finds it.
    on_peer([&] { id = g_dbus_connection_register_object(conn, path, node->interfaces[0], &vtable, data, nullptr, nullptr); });
    ASSERT_GT(id, 0u);
    // The registration keeps its own reference to the interface description, so the parsed node
    // can go.
    g_dbus_node_info_unref(node);
    GVariant* r = g_dbus_connection_call_sync(conn, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                              "org.freedesktop.DBus", "RequestName", g_variant_new("(su)", name, 4u),
                                              nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    ASSERT_NE(r, nullptr);
    g_variant_unref(r);
  }

  // The connection is closed first, while its loop still runs; then the loop is stopped and the
  // thread joined. Only after the join are the loop and context released, since the thread uses
  // both until it ends. A test that never called peer() skips all this.
  void TearDown() override {
    if (peer_) {
      g_dbus_connection_close_sync(peer_, nullptr, nullptr);
      g_main_loop_quit(peer_loop_);
      peer_thread_.join();
      g_object_unref(peer_);
      g_main_loop_unref(peer_loop_);
      g_main_context_unref(peer_context_);
    }
    // Gives the default context 50 ms to handle what the closing peer left behind, so it does not
    // spill into the next test.
    pump_until([] { return false; }, std::chrono::milliseconds(50));
  }

  // Null until the first peer() call; TearDown takes it as the sign that the thread, loop and
  // context exist as well.
  GDBusConnection* peer_ = nullptr;
  GMainContext* peer_context_ = nullptr;
  GMainLoop* peer_loop_ = nullptr;
  std::thread peer_thread_;
  static GTestDBus* bus_;
};
GTestDBus* PrivateBus::bus_ = nullptr;

constexpr const char* kWatcherXml = R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
</interface></node>)xml";

// What the stand-in panel was asked, written on the peer's thread.
struct Registrations {
  // Guards `names`: the peer's thread appends while the test's thread reads.
  std::mutex mutex;
  std::vector<std::string> names;
};

void on_watcher_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                     GDBusMethodInvocation* invocation, gpointer data) {
  const gchar* service = nullptr;
  // "&s" borrows the string from `params` without a copy; push_back makes the copy that outlives
  // the call.
  g_variant_get(params, "(&s)", &service);
  auto* seen = static_cast<Registrations*>(data);
  std::lock_guard<std::mutex> lock(seen->mutex);
  seen->names.push_back(service);
  // A null value is the empty reply, right for a method with no out arguments.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

TEST_F(PrivateBus, TheTrayItemRegistersWithAPanelThatAppearsLaterAndAnswersItsClicks) {
  std::vector<std::string> logs, menu;
  int activations = 0;
  StatusNotifierSpec spec;
  spec.id = "com.corvane.test";
  spec.title = "Corvane Desktop";
  spec.icons = {{1, 1, std::string("\xff\x10\x20\x30", 4)}};
  spec.menu = {{"show", "Show Corvane", true}, {"quit", "Quit", true}};
  spec.on_activate = [&] { ++activations; };
  spec.on_menu = [&](const std::string& id) { menu.push_back(id); };
  spec.on_log = [&](const std::string& line) { logs.push_back(line); };
  bool waiting = false;
  // With no watcher on the bus, start still succeeds and reports the absence through `waiting`.
  auto started = StatusNotifierItem::start(spec, waiting);
  ASSERT_TRUE(started) << started.error();
  auto& item = *started;
  EXPECT_TRUE(waiting);
  // Pumps for 100 ms so that a wrong registration would have time to show before the check.
  pump_until([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_FALSE(item->registered());

  Registrations registrations;
  serve("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", kWatcherXml, on_watcher_call, nullptr,
        &registrations);
  ASSERT_TRUE(pump_until([&] { return item->registered(); })) << "never registered";
  {
    std::lock_guard<std::mutex> lock(registrations.mutex);
    // Comparing the whole list also catches a second registration, not just a wrong name.
    EXPECT_EQ(registrations.names, std::vector<std::string>{item->bus_name()});
  }
  EXPECT_EQ(logs, std::vector<std::string>{"tray icon registered with the StatusNotifierWatcher"});

  // The panel's left click, and the menu's "Quit" (item 2).
  g_dbus_connection_call(peer(), item->bus_name().c_str(), "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                         "Activate", g_variant_new("(ii)", 1, 2), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
  // Menu ids count from 1 in the order of `spec.menu`, so 2 is the second entry and on_menu
  // receives its id "quit".
  g_dbus_connection_call(peer(), item->bus_name().c_str(), "/MenuBar", "com.canonical.dbusmenu", "Event",
                         g_variant_new("(isvu)", 2, "clicked", g_variant_new_string(""), 0u), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
  // Both calls were sent without a reply callback, so their effects are the only thing to wait
  // for, and pumping here lets the item handle them.
  ASSERT_TRUE(pump_until([&] { return activations == 1 && menu.size() == 1; }));
  EXPECT_EQ(menu, std::vector<std::string>{"quit"});
}

constexpr const char* kPortalXml = R"xml(<node><interface name="org.freedesktop.portal.GlobalShortcuts">
  <method name="CreateSession"><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="BindShortcuts"><arg type="o" direction="in"/><arg type="a(sa{sv})" direction="in"/>
    <arg type="s" direction="in"/><arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <property name="version" type="u" access="read"/>
</interface></node>)xml";

// Answers each request at once on its Request object: the session is
// granted, the binding refused (response 1, the user declined).
void on_portal_call(GDBusConnection* conn, const gchar* sender, const gchar*, const gchar*, const gchar* method,
                    GVariant* params, GDBusMethodInvocation* invocation, gpointer) {
  std::string m = method;
  // The options are the only argument of CreateSession (index 0) but the fourth of BindShortcuts
  // (index 3).
  GVariant* options = g_variant_get_child_value(params, m == "CreateSession" ? 0 : 3);
  const gchar* token = "t";
  g_variant_lookup(options, "handle_token", "&s", &token);
  // Builds the Request path from the caller's unique name without its colon and with dots
  // replaced: ":1.5" with token "abc" gives ".../request/1_5/abc". The caller can work out the
  // same path beforehand and listen on it.
  std::string who = sender + 1;
  for (char& c : who)
    if (c == '.') c = '_';
  // `token` may point into `options`, so the path is put together before the options are released.
  std::string request = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
  g_variant_unref(options);
  // The method reply goes out before the Response signal; both use one connection, so the caller
  // receives them in that order.
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
  guint32 code = 1;
  if (m == "CreateSession") {
    g_variant_builder_add(&results, "{sv}", "session_handle",
                          g_variant_new_string("/org/freedesktop/portal/desktop/session/x/y"));
    code = 0;
  }
  // Addressed to `sender` alone, not broadcast. g_variant_new consumes the builder, which for a
  // refused binding yields an empty dictionary beside code 1.
  g_dbus_connection_emit_signal(conn, sender, request.c_str(), "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", code, &results), nullptr);
}

GVariant* on_portal_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**, gpointer) {
  // The floating reference passes to GIO. `version` is the interface's only property, so the name
  // need not be looked at.
  return g_variant_new_uint32(1);
}

TEST_F(PrivateBus, APortalThatRefusesOrIsMissingIsReportedAndNothingElseHappens) {
  int presses = 0;
  // Must come before serve(): here nobody owns the portal's name, and start itself fails with the
  // reason in its error.
  auto none = GlobalShortcutsPortal::start("quick-invoke", "Quick invoke", "CmdOrCtrl+Shift+C",
                                           [&](bool) { ++presses; }, nullptr);
  ASSERT_FALSE(none);
  const std::string& error = none.error();
  EXPECT_NE(error.find("the desktop portal offers no global shortcuts"), std::string::npos) << error;

  serve("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", kPortalXml, on_portal_call,
        on_portal_get, nullptr);
  std::vector<std::string> logs;
  auto started = GlobalShortcutsPortal::start("quick-invoke", "Quick invoke", "CmdOrCtrl+Shift+C",
                                              [&](bool) { ++presses; },
                                              [&](const std::string& line) { logs.push_back(line); });
  // Success only means the requests are under way. The refusal comes later as a signal, so it
  // shows up in the log and in bound(), not in this result.
  ASSERT_TRUE(started) << started.error();
  auto& portal = *started;
  ASSERT_TRUE(pump_until([&] { return !logs.empty(); }));
  EXPECT_EQ(logs, std::vector<std::string>{"the desktop portal did not bind the shortcut (response 1)"});
  EXPECT_FALSE(portal->bound());
  EXPECT_EQ(presses, 0);
}

TEST(PortalTrigger, AcceleratorsInThePortalsNotation) {
  // A single letter is lowercased while a key such as F4 keeps its case. An unknown modifier, a
  // missing key and an empty accelerator each give an empty string.
  const std::pair<const char*, const char*> cases[] = {
      {"CmdOrCtrl+Shift+C", "CTRL+SHIFT+c"}, {"Alt+F4", "ALT+F4"}, {"Super+space", "LOGO+space"},
      {"Hyper+C", ""},                       {"Ctrl+", ""},        {"", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(portal_trigger(in), out) << in;
}

}  // namespace
}  // namespace corvane
