/*
 * Binds one global shortcut through a chain of asynchronous D-Bus calls. `start` checks the input
 * and the portal synchronously, then `create_session` begins the chain: each `request` subscribes
 * to its Response signal, and `on_response` passes the result to the next step, from
 * `session_created` to `shortcuts_bound`. One request is outstanding at a time, tracked by
 * `response_sub`. Callbacks hold weak pointers to Impl, so a pending answer neither keeps a
 * dropped portal alive nor touches freed memory. Once a session exists, `on_activation` turns
 * matching signals into calls of `on_shortcut`.
 */
#include "platform/global_shortcuts_portal.h"

#include <atomic>
#include <vector>

#include "platform/accelerator.h"
#include "platform/glib_handles.h"

namespace corvane {
namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";

// Shared by all instances in the process, so no two requests use the same token and thus the same
// request path.
std::atomic<int> g_token{0};

}  // namespace

// Modifiers come out in a fixed order whatever order they were typed in: alt and super with key
// "k" give "ALT+LOGO+k". `start` relies on the empty result to reject a bad accelerator.
std::string portal_trigger(const std::string& accelerator) {
  auto a = parse_accelerator(accelerator);
  if (!a) return "";
  std::string out;
  if (a->control) out += "CTRL+";
  if (a->shift) out += "SHIFT+";
  if (a->alt) out += "ALT+";
  if (a->super) out += "LOGO+";
  return out + a->key;
}

// Must be owned by a shared_ptr before `create_session` runs, because the callbacks get their
// pointer from weak_from_this().
struct GlobalShortcutsPortal::Impl : std::enable_shared_from_this<Impl> {
  Owned<GDBusConnection> bus;
  std::string id, description, trigger;
  std::function<void(bool)> on_shortcut;
  std::function<void(const std::string&)> on_log;
  std::string session;  // the session's object path once created
  // Signal subscription ids; 0 means not subscribed.
  guint response_sub = 0, activated_sub = 0, deactivated_sub = 0;
  bool is_bound = false;

  void log(const std::string& line) const {
    if (on_log) on_log(line);
  }

  // The request object the portal answers on, known before the call so the
  // answer cannot be missed.
  std::string request_path(const std::string& token) const {
    std::string sender = g_dbus_connection_get_unique_name(bus.get());
    if (!sender.empty() && sender[0] == ':') sender.erase(0, 1);
    for (char& c : sender)
      if (c == '.') c = '_';
    return std::string(kPortalPath) + "/request/" + sender + "/" + token;
  }

  using Next = void (Impl::*)(guint32 code, GVariant* results);

  // Belongs to the signal subscription, which frees it through `delete_pending`.
  struct Pending {
    std::weak_ptr<Impl> impl;
    Next next;
  };

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                          gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    // The locked pointer also keeps Impl alive through the next step, even if a log callback drops
    // the portal.
    auto self = pending->impl.lock();
    if (!self) return;
    guint32 code = 2;
    GVariant* raw_results = nullptr;
    // "@a{sv}" hands back a reference of our own, which `results` releases.
    g_variant_get(params, "(u@a{sv})", &code, &raw_results);
    GVariantHandle results(raw_results);
    // Copied out before the unsubscribe, after which `pending` may no longer be read.
    Next next = pending->next;
    g_dbus_connection_signal_unsubscribe(self->bus.get(), self->response_sub);  // frees `pending`
    // Cleared before the next step runs, since that step may call `request` and store a new id
    // here.
    self->response_sub = 0;
    ((*self).*next)(code, results.get());
  }

  static void delete_pending(gpointer p) { delete static_cast<Pending*>(p); }

  // The method call's own answer: only a refusal matters (the real answer
  // comes as the Response signal).
  static void on_request_sent(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes ownership at once, so the weak pointer is freed on every path, including after the
    // portal is gone.
    std::unique_ptr<std::weak_ptr<Impl>> weak(static_cast<std::weak_ptr<Impl>*>(data));
    GError* error = nullptr;
    GVariantHandle reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
    GErrorHandle failed(error);
    if (reply) return;
    if (auto self = weak->lock()) {
      self->log("the desktop portal refused the shortcut: " + error_text(failed.get()));
      // After a refusal no Response is awaited, so the subscription is dropped and the chain ends
      // here.
      if (self->response_sub) g_dbus_connection_signal_unsubscribe(self->bus.get(), self->response_sub);
      self->response_sub = 0;
    }
  }

  // Calls a portal method whose answer comes as a Response signal.
  void request(const char* method, GVariant* args_without_options, const std::string& token, Next next) {
    std::string path = request_path(token);
    auto* pending = new Pending{weak_from_this(), next};
    response_sub = g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kRequestInterface, "Response",
                                                      path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_response,
                                                      pending, delete_pending);
    g_dbus_connection_call(bus.get(), kPortalName, kPortalPath, kShortcutsInterface, method, args_without_options,
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, on_request_sent,
                           new std::weak_ptr<Impl>(weak_from_this()));
  }

  void create_session() {
    std::string token = "corvane" + std::to_string(++g_token);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    // One token serves for both the request and the session.
    g_variant_builder_add(&options, "{sv}", "session_handle_token", g_variant_new_string(token.c_str()));
    request("CreateSession", g_variant_new("(a{sv})", &options), token, &Impl::session_created);
  }

  // Second step of the chain. Any response code but 0 ends it with a log line, leaving `bound()`
  // false.
  void session_created(guint32 code, GVariant* results) {
    if (code != 0) {
      log("the desktop portal refused a shortcut session (response " + std::to_string(code) + ")");
      return;
    }
    // No expected type is given, so the handle is found whichever string type the portal used.
    GVariantHandle handle(g_variant_lookup_value(results, "session_handle", nullptr));
    if (!handle) {
      log("the desktop portal answered without a session");
      return;
    }
    session = g_variant_get_string(handle.get(), nullptr);  // a string or an object path: both read as text
    // Both signals are subscribed before the bind request, so no early press is missed. Each
    // subscription gets its own weak pointer because each frees its own when it ends.
    activated_sub = g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kShortcutsInterface, "Activated", kPortalPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_activation,
                                                       new std::weak_ptr<Impl>(weak_from_this()), delete_weak);
    deactivated_sub = g_dbus_connection_signal_subscribe(bus.get(), kPortalName, kShortcutsInterface, "Deactivated",
                                                         kPortalPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_activation,
                                                         new std::weak_ptr<Impl>(weak_from_this()), delete_weak);
    // A fresh token, as this second request needs its own request path.
    std::string token = "corvane" + std::to_string(++g_token);
    GVariantBuilder shortcut;
    g_variant_builder_init(&shortcut, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&shortcut, "{sv}", "description", g_variant_new_string(description.c_str()));
    g_variant_builder_add(&shortcut, "{sv}", "preferred_trigger", g_variant_new_string(trigger.c_str()));
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    // A list of one: the id given to `start` with its properties. The id comes back in the
    // activation signals and is compared there.
    g_variant_builder_add(&shortcuts, "(sa{sv})", id.c_str(), &shortcut);
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    request("BindShortcuts", g_variant_new("(oa(sa{sv})sa{sv})", session.c_str(), &shortcuts, "", &options), token,
            &Impl::shortcuts_bound);
  }

  void shortcuts_bound(guint32 code, GVariant*) {
    if (code != 0) {
      log("the desktop portal did not bind the shortcut (response " + std::to_string(code) + ")");
      return;
    }
    is_bound = true;
    log("shortcut " + trigger + " bound through the desktop portal");
  }

  // Passed to the two activation subscriptions as their destroy function.
  static void delete_weak(gpointer p) { delete static_cast<std::weak_ptr<Impl>*>(p); }

  // Handles both Activated and Deactivated; the signal name decides between true and false.
  static void on_activation(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
                            GVariant* params, gpointer data) {
    auto self = static_cast<std::weak_ptr<Impl>*>(data)->lock();
    // The type is checked first because g_variant_get requires a value that matches its format
    // string.
    if (!self || !g_variant_is_of_type(params, G_VARIANT_TYPE("(osta{sv})"))) return;
    const gchar* session = nullptr;
    const gchar* shortcut = nullptr;
    guint64 stamp = 0;
    // The "&" strings point into `params` and are valid only during this callback. The null skips
    // the options dictionary.
    g_variant_get(params, "(&o&st@a{sv})", &session, &shortcut, &stamp, nullptr);
    // The subscription filters by portal path, not by session, so signals for other sessions or
    // shortcuts can arrive and are dropped here.
    if (self->session != session || self->id != shortcut || !self->on_shortcut) return;
    self->on_shortcut(std::string(signal) == "Activated");
  }

  // Runs while `bus` is still held, as members are destroyed after this body. Nobody waits for the
  // reply to Close, and a session is closed only if one was created.
  ~Impl() {
    if (response_sub) g_dbus_connection_signal_unsubscribe(bus.get(), response_sub);
    if (activated_sub) g_dbus_connection_signal_unsubscribe(bus.get(), activated_sub);
    if (deactivated_sub) g_dbus_connection_signal_unsubscribe(bus.get(), deactivated_sub);
    if (bus && !session.empty()) {
      g_dbus_connection_call(bus.get(), kPortalName, session.c_str(), "org.freedesktop.portal.Session", "Close",
                             nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
  }
};

GlobalShortcutsPortal::GlobalShortcutsPortal(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlobalShortcutsPortal::~GlobalShortcutsPortal() = default;

// Still false right after `start` returns, because the binding completes later from the main loop.
bool GlobalShortcutsPortal::bound() const { return impl_->is_bound; }

Outcome<std::unique_ptr<GlobalShortcutsPortal>> GlobalShortcutsPortal::start(
    const std::string& id, const std::string& description, const std::string& accelerator,
    std::function<void(bool)> on_shortcut, std::function<void(const std::string&)> on_log) {
  std::string trigger = portal_trigger(accelerator);
  // Rejected before any bus traffic.
  if (trigger.empty()) return fail("invalid shortcut " + accelerator);
  GError* bus_error = nullptr;
  auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error));
  GErrorHandle no_bus(bus_error);
  if (!bus) return fail("no session bus: " + error_text(no_bus.get()));
  // Does the portal offer the interface? Its version property answers.
  GError* probe_error = nullptr;
  // Blocks the calling thread for at most 5000 ms. Any error, such as a missing portal or
  // interface, makes `start` fail here and not later through `on_log`.
  GVariantHandle reply(g_dbus_connection_call_sync(bus.get(), kPortalName, kPortalPath,
                                                   "org.freedesktop.DBus.Properties", "Get",
                                                   g_variant_new("(ss)", kShortcutsInterface, "version"),
                                                   G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                                                   &probe_error));
  GErrorHandle no_portal(probe_error);
  if (!reply)
    return fail("the desktop portal offers no global shortcuts: " +
                (no_portal ? error_text(no_portal.get()) : std::string("no answer")));

  auto impl = std::make_shared<Impl>();
  impl->bus = std::move(bus);
  impl->id = id;
  impl->description = description;
  impl->trigger = trigger;
  impl->on_shortcut = std::move(on_shortcut);
  impl->on_log = std::move(on_log);
  // Comes after all fields are set, since the later steps read the id, description and trigger.
  // Success from here on means only that the first request was sent.
  impl->create_session();
  return std::unique_ptr<GlobalShortcutsPortal>(new GlobalShortcutsPortal(std::move(impl)));
}

}  // namespace corvane
