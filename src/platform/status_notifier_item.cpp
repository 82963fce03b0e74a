/*
 * Puts a tray icon on the session bus and passes clicks on it to the callbacks in its spec. The
 * start function exports the item object and its menu, takes a unique bus name, and last watches
 * for the StatusNotifierWatcher. Registration happens in the watch callback, so a watcher that
 * appears late or restarts is handled the same way as one already there. The Impl struct holds the
 * shared state; the D-Bus callbacks reach it by raw pointer, so its destructor detaches them
 * before anything else goes.
 */
#include "platform/status_notifier_item.h"

#include <unistd.h>

#include <atomic>

#include "platform/dbus_menu.h"
#include "platform/glib_handles.h"

namespace corvane {
namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
// Used twice: the menu is exported at this path and the item's Menu property reports it, so hosts
// find the menu only while both use the same value.
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";

// What GDBus offers to callers. Each property needs a branch in on_get_property that returns
// exactly the type declared here, and a new method needs one in on_method to have an effect.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Returns a floating reference, which the enclosing tuple or GDBus takes over. The builder is
// given the full array type, so an empty list still yields a valid empty a(iiay).
GVariant* pixmaps_variant(const std::vector<IconPixmap>& icons) {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
  for (const IconPixmap& icon : icons) {
    // The element size is 1, so the length counts bytes, not pixels: a 2 by 2 icon brings 16. The
    // data is copied, and the "@ay" below takes over the new variant.
    GVariant* bytes = g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.argb.data(), icon.argb.size(), 1);
    g_variant_builder_add(&b, "(ii@ay)", icon.width, icon.height, bytes);
  }
  return g_variant_builder_end(&b);
}

// Numbers the items of this process so that each gets its own bus name, the first ending in "-1".
std::atomic<int> g_item_count{0};

// A call on the bus daemon itself: its reply, or nothing with `error` set.
GVariantHandle call_bus_daemon(GDBusConnection* bus, const char* method, GVariant* args, const GVariantType* reply,
                               GErrorHandle* error, int timeout_ms = 5000) {
  // The call blocks its thread for at most timeout_ms. The error goes into a handle even when the
  // caller passed no place for it.
  GError* e = nullptr;
  GVariantHandle answer(g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                    "org.freedesktop.DBus", method, args, reply,
                                                    G_DBUS_CALL_FLAGS_NONE, timeout_ms, nullptr, &e));
  GErrorHandle owned(e);
  if (error) *error = std::move(owned);
  return answer;
}

}  // namespace

struct StatusNotifierItem::Impl {
  StatusNotifierSpec spec;
  Owned<GDBusConnection> bus;
  std::string name;
  guint item_registration = 0;
  guint watch = 0;
  std::unique_ptr<DbusMenu> menu;
  std::string watcher_owner;  // the watcher the item is registered with, "" when none
  // Set only by a successful answer in on_registered, and cleared as soon as the watcher changes
  // or leaves.
  bool is_registered = false;

  void log(const std::string& line) const {
    if (spec.on_log) spec.on_log(line);
  }

  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    gint x = 0, y = 0;
    // Scroll carries an integer and a string, which the "(ii)" format must not be used on; x and y
    // then stay 0.
    if (g_variant_is_of_type(params, G_VARIANT_TYPE("(ii)"))) g_variant_get(params, "(ii)", &x, &y);
    // Answer first: a callback that shows a window must not hold up the host.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    std::string m = method;
    // Each callback is optional. Scroll matches no branch: it has been answered above and does
    // nothing more.
    if (m == "Activate") {
      if (self->spec.on_activate) self->spec.on_activate();
    } else if (m == "SecondaryActivate") {
      if (self->spec.on_secondary_activate) self->spec.on_secondary_activate();
    } else if (m == "ContextMenu") {
      if (self->spec.on_context_menu) self->spec.on_context_menu(x, y);
    }
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError** error, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::string p = property;
    if (p == "Category") return g_variant_new_string("ApplicationStatus");
    if (p == "Id") return g_variant_new_string(self->spec.id.c_str());
    if (p == "Title") return g_variant_new_string(self->spec.title.c_str());
    if (p == "Status") return g_variant_new_string("Active");
    if (p == "WindowId") return g_variant_new_int32(0);
    // The icon travels as pixels in IconPixmap, so the icon names stay empty.
    if (p == "IconName" || p == "OverlayIconName" || p == "AttentionIconName") return g_variant_new_string("");
    if (p == "IconPixmap") return pixmaps_variant(self->spec.icons);
    if (p == "AttentionIconPixmap") return pixmaps_variant({});
    if (p == "ToolTip") {
      // The fields are icon name, icon pixels, title and text; only the title is filled.
      return g_variant_new("(s@a(iiay)ss)", "", pixmaps_variant({}), self->spec.title.c_str(), "");
    }
    // False tells the host that the item handles activation itself, so a left click arrives as
    // Activate instead of opening the menu.
    if (p == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (p == "Menu") return g_variant_new_object_path(kMenuPath);
    // GDBus expects the error to be set whenever null is returned.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    auto* weak = static_cast<std::weak_ptr<Impl*>*>(data);
    // Takes over the heap copy made in on_watcher_appeared, so it is freed on every return below,
    // also when the item is gone.
    std::unique_ptr<std::weak_ptr<Impl*>> owned(weak);
    GError* error = nullptr;
    GVariantHandle reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error));
    GErrorHandle failed(error);
    // The lock shows that the Impl still exists but does not keep it alive, since the shared
    // pointer owns only a pointer to it. This relies on the destructor running on the same thread
    // as this callback.
    auto alive = weak->lock();
    if (!alive) return;
    Impl* self = *alive;
    if (!reply) {
      self->is_registered = false;
      self->log(std::string("the StatusNotifierWatcher refused the tray icon: ") +
                (failed ? error_text(failed.get()) : "no answer"));
      return;
    }
    self->is_registered = true;
    self->log("tray icon registered with the StatusNotifierWatcher");
  }

  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar* owner, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // Each connection has its own unique name, so a restarted watcher shows up with a different
    // owner and gets a new registration. The owner is stored before the answer comes, so a refusal
    // is not retried with the same watcher.
    if (self->watcher_owner == owner) return;
    self->watcher_owner = owner;
    self->is_registered = false;
    // Asynchronous, so a slow watcher does not hold up the main loop. The weak pointer lets the
    // answer arrive after the item has been destroyed.
    g_dbus_connection_call(self->bus.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", self->name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
                           on_registered, new std::weak_ptr<Impl*>(self->alive));
  }

  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    // GLib also calls this when the watch starts and no watcher exists; the owner is still empty
    // then and nothing is logged.
    bool was = !self->watcher_owner.empty();
    self->watcher_owner.clear();
    self->is_registered = false;
    if (was) self->log("the StatusNotifierWatcher left the session bus; the tray icon waits for a new one");
  }

  // Guards the asynchronous registration answer against an item already gone.
  std::shared_ptr<Impl*> alive = std::make_shared<Impl*>(this);

  // Also runs on an Impl that start gave up half-way, hence the checks. The weak guard goes first,
  // then the watch and the object, which hold raw pointers to this, then the menu while the bus is
  // still held. The name is released with a timeout of one second to keep shutdown short.
  ~Impl() {
    alive.reset();
    if (watch) g_bus_unwatch_name(watch);
    if (item_registration) g_dbus_connection_unregister_object(bus.get(), item_registration);
    menu.reset();
    if (bus && !name.empty())
      call_bus_daemon(bus.get(), "ReleaseName", g_variant_new("(s)", name.c_str()), nullptr, nullptr, 1000);
  }
};

StatusNotifierItem::StatusNotifierItem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting the Impl needs its complete type.
StatusNotifierItem::~StatusNotifierItem() = default;

bool StatusNotifierItem::registered() const { return impl_->is_registered; }
const std::string& StatusNotifierItem::bus_name() const { return impl_->name; }

Outcome<std::unique_ptr<StatusNotifierItem>> StatusNotifierItem::start(StatusNotifierSpec spec, bool& waiting) {
  waiting = false;
  // On the heap, so the raw pointers handed to the callbacks below stay valid when ownership moves
  // into the returned item. An early return destroys it and undoes the steps already taken.
  auto impl = std::make_unique<Impl>();
  impl->spec = std::move(spec);

  GError* bus_error = nullptr;
  impl->bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &bus_error));
  GErrorHandle no_bus(bus_error);
  if (!impl->bus) return fail("no session bus: " + error_text(no_bus.get()));

  DBusNodeInfo node(g_dbus_node_info_new_for_xml(kItemXml, nullptr));
  // There is no handler for setting, as the properties are all read-only.
  static const GDBusInterfaceVTable vtable = {Impl::on_method, Impl::on_get_property, nullptr, {}};
  GError* export_error = nullptr;
  impl->item_registration = g_dbus_connection_register_object(impl->bus.get(), kItemPath, node->interfaces[0],
                                                              &vtable, impl.get(), nullptr, &export_error);
  GErrorHandle not_exported(export_error);
  if (!impl->item_registration)
    return fail("the tray icon could not be exported: " + error_text(not_exported.get()));

  std::vector<DbusMenuItem> items;
  for (const auto& item : impl->spec.menu) items.push_back({item.id, item.label, item.enabled});
  // The Impl owns the menu and drops it in its destructor, so the handler may keep a raw pointer.
  Impl* raw = impl.get();
  auto menu = DbusMenu::start(impl->bus.get(), kMenuPath, std::move(items), [raw](const std::string& id) {
    if (raw->spec.on_menu) raw->spec.on_menu(id);
  });
  if (!menu) return menu.failure();
  impl->menu = std::move(*menu);

  // The name hosts look the item up by.
  std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++g_item_count);
  GErrorHandle not_named;
  GVariantHandle reply = call_bus_daemon(impl->bus.get(), "RequestName",
                                         g_variant_new("(su)", name.c_str(), 4u /* do not queue */),
                                         G_VARIANT_TYPE("(u)"), &not_named);
  if (!reply) return fail("the tray icon's bus name could not be taken: " + error_text(not_named.get()));
  guint32 answer = 0;
  g_variant_get(reply.get(), "(u)", &answer);
  // 1 means the name is now ours; without queueing, a name held by someone else gives another
  // number. The name is stored only after this check, so the destructor never releases one that
  // was not obtained.
  if (answer != 1) return fail("the tray icon's bus name " + name + " is taken");
  impl->name = name;

  // Is a watcher there now? Registration itself happens when the watch
  // reports it, now or later.
  reply = call_bus_daemon(impl->bus.get(), "NameHasOwner", g_variant_new("(s)", kWatcherName), G_VARIANT_TYPE("(b)"),
                          nullptr);
  gboolean has_watcher = FALSE;
  // Without a reply the flag stays false and the caller is told to wait; start does not fail over
  // it.
  if (reply) g_variant_get(reply.get(), "(b)", &has_watcher);
  waiting = !has_watcher;
  // Comes last because on_watcher_appeared sends the stored name and hosts may then ask for the
  // item and menu at once. The callbacks run from the main loop, not inside this call.
  impl->watch = g_bus_watch_name_on_connection(impl->bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                               Impl::on_watcher_appeared, Impl::on_watcher_vanished, impl.get(),
                                               nullptr);
  return std::unique_ptr<StatusNotifierItem>(new StatusNotifierItem(std::move(impl)));
}

}  // namespace corvane
