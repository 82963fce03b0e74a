// Owning handles for GLib and GIO objects: each releases what it holds when
// it goes out of scope, so no early return can leak one.
#pragma once
#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <string>

namespace corvane {

template <class T, auto Release>
struct Releaser {
  void operator()(T* p) const {
    if (p) Release(p);
  }
};

// Holds one reference (or the ownership) of a T, released with `Release`.
template <class T, auto Release>
using Handle = std::unique_ptr<T, Releaser<T, Release>>;

// A GObject we hold a reference to.
template <class T>
using Owned = Handle<T, g_object_unref>;

using GText = Handle<gchar, g_free>;        // text GLib hands over
using GTexts = Handle<gchar*, g_strfreev>;  // a NULL-ended text list GLib hands over
using GErrorHandle = Handle<GError, g_error_free>;
using GVariantHandle = Handle<GVariant, g_variant_unref>;
using GBytesHandle = Handle<GBytes, g_bytes_unref>;
using DBusNodeInfo = Handle<GDBusNodeInfo, g_dbus_node_info_unref>;

// Adopts an object whose reference we were handed ("transfer full").
template <class T>
Owned<T> adopt(T* object) {
  return Owned<T>(object);
}

// Takes a reference of our own to an object we were only lent.
template <class T>
Owned<T> hold(T* object) {
  return Owned<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// The text of an error, "unknown error" when there is none.
inline std::string error_text(const GError* error) {
  return error && error->message ? error->message : "unknown error";
}

}  // namespace corvane
