/*
 * Exports a flat tray menu on D-Bus under the com.canonical.dbusmenu interface, so that the
 * desktop can read and draw it. Starting the menu stores the items and callback and then registers
 * the object; from then on GDBus hands each method call and property read to the static handlers,
 * with the Impl as their data where they need it. Layout and property requests are answered from
 * the item list, and a click on an enabled item runs the callback with that item's own id. The
 * items stay fixed after the start, and destroying the menu withdraws the object.
 */
#include "platform/dbus_menu.h"

#include "platform/glib_handles.h"

namespace corvane {
namespace {

// GDBus checks incoming arguments against these signatures before calling the handler, so the
// format strings in on_method must agree with them. Changing a type here means changing the
// matching g_variant_get or g_variant_new there.
constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated">
      <arg name="revision" type="u"/>
      <arg name="parent" type="i"/>
    </signal>
  </interface>
</node>)xml";

// Stays constant because the items don't change after the start, so no later layout needs to be
// told apart from the first.
constexpr guint32 kRevision = 1;

using VariantIter = Handle<GVariantIter, g_variant_iter_free>;

}  // namespace

// Holds the state the D-Bus handlers reach through a raw pointer, so it must keep its address for
// as long as the object is registered.
struct DbusMenu::Impl {
  GDBusConnection* bus = nullptr;  // owned by the item that owns this menu
  // Zero means nothing is registered; the destructor tests for it.
  guint registration = 0;
  std::vector<DbusMenuItem> items;  // item n has the menu id n + 1; the root is 0
  std::function<void(const std::string&)> on_clicked;

  // Accepts the root as well as the items: with 3 items the ids 0 to 3 are valid, while 4 and -1
  // are not.
  bool valid(gint32 id) const { return id >= 0 && id <= static_cast<gint32>(items.size()); }

  // The id must already have passed valid(), because it indexes the list directly. The result is a
  // floating reference, taken over by the container it is put in or sunk by the caller.
  GVariant* properties(gint32 id) const {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
    if (id == 0) {
      // Tells the desktop that the root has children to show; the items are leaves and don't carry
      // this property.
      g_variant_builder_add(&b, "{sv}", "children-display", g_variant_new_string("submenu"));
    } else {
      const DbusMenuItem& item = items[id - 1];
      g_variant_builder_add(&b, "{sv}", "type", g_variant_new_string("standard"));
      // GVariant strings must be valid UTF-8, so the labels handed to start have to be.
      g_variant_builder_add(&b, "{sv}", "label", g_variant_new_string(item.label.c_str()));
      g_variant_builder_add(&b, "{sv}", "enabled", g_variant_new_boolean(item.enabled));
      g_variant_builder_add(&b, "{sv}", "visible", g_variant_new_boolean(TRUE));
    }
    return g_variant_builder_end(&b);
  }

  // Builds the node and, for the root, its children. Depth 0 gives the root alone; 1 or more, or
  // the protocol's -1 for no limit, adds every item. Recursion ends after one level, because an
  // item's id is never 0.
  GVariant* layout(gint32 id, gint32 depth) const {
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (id == 0 && depth != 0) {
      for (gint32 child = 1; child <= static_cast<gint32>(items.size()); ++child)
        g_variant_builder_add(&children, "v", layout(child, depth - 1));
    }
    // The "@a{sv}" slot takes the finished property dictionary, while "av" takes the builder
    // itself and ends it, so the builder must not be used afterwards.
    return g_variant_new("(i@a{sv}av)", id, properties(id), &children);
  }

  // The range starts at 1 because the root can't be clicked. Enabled is checked again here, so a
  // click sent for a greyed-out item does nothing. Menu id 2 reports the id text of items[1].
  void clicked(gint32 id) {
    if (id >= 1 && id <= static_cast<gint32>(items.size()) && items[id - 1].enabled && on_clicked)
      on_clicked(items[id - 1].id);
  }

  // Each branch answers the invocation exactly once, with a value or an error; a new branch must
  // do the same, or the caller waits until its call times out.
  static void on_method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<Impl*>(data);
    std::string m = method;
    if (m == "GetLayout") {
      gint32 parent = 0, depth = -1;
      // The null skips the list of wanted property names, so the answer carries all properties of
      // each node.
      g_variant_get(params, "(ii@as)", &parent, &depth, nullptr);
      if (!self->valid(parent)) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no menu item %d", parent);
        return;
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u@(ia{sv}av))", kRevision, self->layout(parent, depth)));
    } else if (m == "GetGroupProperties") {
      GVariantIter* raw_ids = nullptr;
      g_variant_get(params, "(ai@as)", &raw_ids, nullptr);
      VariantIter ids(raw_ids);
      GVariantBuilder b;
      g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
      gint32 id = 0;
      // Ids outside the menu are left out of the answer without an error: with 3 items, asking for
      // 2 and 9 returns the properties of 2 only.
      while (g_variant_iter_next(ids.get(), "i", &id))
        if (self->valid(id)) g_variant_builder_add(&b, "(i@a{sv})", id, self->properties(id));
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&b)));
    } else if (m == "GetProperty") {
      gint32 id = 0;
      const gchar* name = nullptr;
      g_variant_get(params, "(i&s)", &id, &name);
      // The fresh dictionary is floating, so it is sunk to give the handle a real reference to
      // release. An invalid id leaves the handle empty and ends in the same "no property" error as
      // an unknown name.
      GVariantHandle props(self->valid(id) ? g_variant_ref_sink(self->properties(id)) : nullptr);
      GVariant* value = props ? g_variant_lookup_value(props.get(), name, nullptr) : nullptr;  // the answer takes it
      if (!value) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no property %s", name);
        return;
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    } else if (m == "Event") {
      gint32 id = 0;
      const gchar* event = nullptr;
      guint32 stamp = 0;
      g_variant_get(params, "(i&s@vu)", &id, &event, nullptr, &stamp);
      // The event name points into the call's parameters, which may go away once the invocation is
      // answered, so it is copied first.
      std::string what = event;
      // The reply goes out before the callback runs, so a slow click action doesn't keep the
      // desktop waiting.
      g_dbus_method_invocation_return_value(invocation, nullptr);
      if (what == "clicked") self->clicked(id);
    } else if (m == "EventGroup") {
      GVariantIter* raw_events = nullptr;
      g_variant_get(params, "(a(isvu))", &raw_events);
      VariantIter events(raw_events);
      GVariantBuilder errors;
      g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
      std::vector<gint32> clicked;
      gint32 id = 0;
      const gchar* event = nullptr;
      guint32 stamp = 0;
      // Clicks are collected, not run, so the whole group is answered first. With 3 items, clicks
      // on 1 and 9 report 9 in idErrors and then run the action of item 1.
      while (g_variant_iter_next(events.get(), "(i&s@vu)", &id, &event, nullptr, &stamp)) {
        if (!self->valid(id)) g_variant_builder_add(&errors, "i", id);
        else if (std::string(event) == "clicked") clicked.push_back(id);
      }
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
      // Runs in the order the events came. The callback must leave this menu alive, since the loop
      // goes on using it.
      for (gint32 c : clicked) self->clicked(c);
    } else if (m == "AboutToShow") {
      // False says the layout the desktop already has is still current, as the items are fixed.
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
    } else if (m == "AboutToShowGroup") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                                                      g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
    } else {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no method %s", method);
    }
  }

  // Needs no menu state, as these answers are the same for every menu. For an unknown name GDBus
  // expects null together with a filled-in error.
  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property,
                                   GError** error, gpointer) {
    std::string p = property;
    if (p == "Version") return g_variant_new_uint32(3);
    if (p == "TextDirection") return g_variant_new_string("ltr");
    if (p == "Status") return g_variant_new_string("normal");
    if (p == "IconThemePath") return g_variant_new_strv(nullptr, 0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "no property %s", property);
    return nullptr;
  }

  // GDBus still holds the raw pointer to this object, so the registration has to go before the
  // members do. The connection must therefore outlive the menu.
  ~Impl() {
    if (registration) g_dbus_connection_unregister_object(bus, registration);
  }
};

DbusMenu::DbusMenu(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DbusMenu::~DbusMenu() = default;

// Returns a running menu or the reason the export failed. The caller keeps ownership of the
// connection, and dropping the returned pointer ends the export.
Outcome<std::unique_ptr<DbusMenu>> DbusMenu::start(GDBusConnection* bus, const std::string& path,
                                                   std::vector<DbusMenuItem> items,
                                                   std::function<void(const std::string&)> on_clicked) {
  auto impl = std::make_unique<Impl>();
  impl->bus = bus;
  // The state is filled in before registration, so the first call to arrive finds the menu
  // complete.
  impl->items = std::move(items);
  impl->on_clicked = std::move(on_clicked);
  DBusNodeInfo node(g_dbus_node_info_new_for_xml(kMenuXml, nullptr));
  // The null entry is the property setter, not needed because the interface declares its
  // properties read-only.
  static const GDBusInterfaceVTable vtable = {Impl::on_method, Impl::on_get_property, nullptr, {}};
  GError* error = nullptr;
  // The handlers get the address of the heap object, which stays the same when the unique_ptr is
  // moved into the DbusMenu below.
  impl->registration =
      g_dbus_connection_register_object(bus, path.c_str(), node->interfaces[0], &vtable, impl.get(), nullptr, &error);
  GErrorHandle not_exported(error);
  // On failure the registration is 0, so the Impl is destroyed on return without trying to
  // unregister anything.
  if (!impl->registration) return fail("the tray menu could not be exported: " + error_text(not_exported.get()));
  return std::unique_ptr<DbusMenu>(new DbusMenu(std::move(impl)));
}

}  // namespace corvane
