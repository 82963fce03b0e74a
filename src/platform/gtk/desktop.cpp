// Desktop services: notifications, links and files in their default
// applications, revealing a file, and the native message dialogs that
// commands ask for from worker threads.
#include <libnotify/notify.h>
#include <spdlog/spdlog.h>

#include <future>

#include "platform/gtk/gtk_shell_impl.h"

namespace corvane::gtk {

Status GtkShell::Impl::show_notification(const std::string& title, const std::string& body) {
  if (!notify_is_initted() && !notify_init(config.product_name.c_str()))
    return fail("the notification service could not be reached");
  NotifyNotification* n = notify_notification_new(title.c_str(), body.c_str(), options.identifier.c_str());
  GError* error = nullptr;
  bool shown = notify_notification_show(n, &error);
  g_object_unref(n);
  if (!shown) return fail(gerror_text(error));
  return Status::done();
}

Status GtkShell::Impl::launch_url(const std::string& url) {
  gchar* scheme = g_uri_parse_scheme(url.c_str());
  bool allowed = scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0 ||
                            g_ascii_strcasecmp(scheme, "mailto") == 0);
  g_free(scheme);
  if (!allowed) return fail("Refused to open \"" + url + "\": only http, https and mailto links are opened");
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return fail(gerror_text(error));
  return Status::done();
}

Status GtkShell::Impl::launch_path(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  g_object_unref(file);
  GError* error = nullptr;
  bool ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!ok) return fail(gerror_text(error));
  return Status::done();
}

Status GtkShell::Impl::reveal(const std::string& path) {
  GFile* file = g_file_new_for_path(path.c_str());
  gchar* uri = g_file_get_uri(file);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  bool shown = false;
  if (bus) {
    const gchar* uris[] = {uri, nullptr};
    GVariant* result = g_dbus_connection_call_sync(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", "org.freedesktop.FileManager1",
        "ShowItems", g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (result) {
      shown = true;
      g_variant_unref(result);
    }
    g_object_unref(bus);
  }
  if (error) g_clear_error(&error);
  g_free(uri);
  Status outcome;
  if (!shown) {
    // No file manager on the bus: open the containing folder instead.
    GFile* parent = g_file_get_parent(file);
    if (!parent) {
      outcome = fail("no containing folder");
    } else {
      gchar* parent_uri = g_file_get_uri(parent);
      if (!g_app_info_launch_default_for_uri(parent_uri, nullptr, &error)) outcome = fail(gerror_text(error));
      g_free(parent_uri);
      g_object_unref(parent);
    }
  }
  g_object_unref(file);
  return outcome;
}

namespace {

// A modal message box; `answer` gets whether the user chose the first button.
void run_message_box(GtkShell::Impl& shell, GtkMessageType type, const std::string& title,
                     const std::string& message, const std::vector<std::pair<std::string, int>>& buttons,
                     std::function<void(int)> answer) {
  GtkWidget* dialog = gtk_message_dialog_new(shell.window ? GTK_WINDOW(shell.window) : nullptr, GTK_DIALOG_MODAL,
                                             type, GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  for (const auto& [label, id] : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), id);
  auto* fn = new std::function<void(int)>(std::move(answer));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     std::unique_ptr<std::function<void(int)>> f(static_cast<std::function<void(int)>*>(data));
                     (*f)(response);
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   fn);
  gtk_widget_show_all(dialog);
}

GtkMessageType message_type(DialogKind kind) {
  switch (kind) {
    case DialogKind::warning: return GTK_MESSAGE_WARNING;
    case DialogKind::error: return GTK_MESSAGE_ERROR;
    default: return GTK_MESSAGE_INFO;
  }
}

}  // namespace

void GtkShell::show_message(const MessageDialog& d) {
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  impl_->post([self = impl_.get(), d, done] {
    run_message_box(*self, message_type(d.kind), d.title, d.message, {{"OK", GTK_RESPONSE_OK}},
                    [done](int) { done->set_value(); });
  });
  if (!impl_->on_main()) future.wait();
}

bool GtkShell::ask(const QuestionDialog& d) {
  auto done = std::make_shared<std::promise<bool>>();
  auto future = done->get_future();
  impl_->post([self = impl_.get(), d, done] {
    run_message_box(*self, GTK_MESSAGE_QUESTION, d.title, d.message,
                    {{d.no_label, GTK_RESPONSE_NO}, {d.yes_label, GTK_RESPONSE_YES}},
                    [done](int response) { done->set_value(response == GTK_RESPONSE_YES); });
  });
  if (impl_->on_main()) return false;  // never block the loop that must answer
  return future.get();
}

}  // namespace corvane::gtk
