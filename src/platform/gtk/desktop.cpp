// Desktop services: notifications, links and files in their default
// applications, and revealing a file in the file manager.
#include <libnotify/notify.h>
#include <spdlog/spdlog.h>

#include "platform/gtk/gtk_shell_impl.h"

namespace corvane::gtk {
namespace {

// Blocks until the launch is made or refused; gerror_text takes over the error and frees it.
Status launch_default_for(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) return fail(gerror_text(error));
  return Status::done();
}

// Asks the file manager on the session bus to show the file; false when
// none answers.
bool show_in_file_manager(const char* uri) {
  GError* error = nullptr;
  auto bus = adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error));
  // Owns the error of a failed connection. On success `error` is still null, as the next GLib call
  // needs it to be.
  GErrorHandle bus_error(error);
  if (!bus) return false;
  const gchar* uris[] = {uri, nullptr};
  // The call blocks for up to 5000 ms. An error reply or a timeout gives a null result, which
  // sends reveal to its fallback.
  GVariantHandle result(g_dbus_connection_call_sync(
      bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
      "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error));
  GErrorHandle call_error(error);
  return result != nullptr;
}

}  // namespace

Status GtkShell::Impl::show_notification(const std::string& title, const std::string& body) {
  // libnotify is set up by the first notification, and later ones skip it; a failed setup is tried
  // again next time.
  if (!notify_is_initted() && !notify_init(config.product_name.c_str()))
    return fail("the notification service could not be reached");
  auto n = adopt(notify_notification_new(title.c_str(), body.c_str(), options.identifier.c_str()));
  GError* error = nullptr;
  if (!notify_notification_show(n.get(), &error)) return fail(gerror_text(error));
  return Status::done();
}

Status GtkShell::Impl::launch_url(const std::string& url) {
  GText scheme(g_uri_parse_scheme(url.c_str()));
  bool allowed = scheme && (g_ascii_strcasecmp(scheme.get(), "http") == 0 ||
                            g_ascii_strcasecmp(scheme.get(), "https") == 0 ||
                            g_ascii_strcasecmp(scheme.get(), "mailto") == 0);
  if (!allowed) return fail("Refused to open \"" + url + "\": only http, https and mailto links are opened");
  return launch_default_for(url.c_str());
}

// Goes straight to launch_default_for, because launch_url would refuse the file URI made here.
Status GtkShell::Impl::launch_path(const std::string& path) {
  auto file = adopt(g_file_new_for_path(path.c_str()));
  GText uri(g_file_get_uri(file.get()));
  return launch_default_for(uri.get());
}

Status GtkShell::Impl::reveal(const std::string& path) {
  auto file = adopt(g_file_new_for_path(path.c_str()));
  GText uri(g_file_get_uri(file.get()));
  if (show_in_file_manager(uri.get())) return Status::done();
  // No file manager on the bus: open the containing folder instead.
  auto parent = adopt(g_file_get_parent(file.get()));
  // The root directory has no parent.
  if (!parent) return fail("no containing folder");
  GText parent_uri(g_file_get_uri(parent.get()));
  return launch_default_for(parent_uri.get());
}

}  // namespace corvane::gtk
