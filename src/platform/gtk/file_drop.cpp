// Files dropped on the window reach the page as "file-drop" with their
// paths. The web view would take a drop as a navigation to the file, which
// the rules refuse; so the drop is watched for, and its data asked for here.
#include <spdlog/spdlog.h>

#include "base/json_text.h"
#include "platform/gtk/gtk_shell_impl.h"
#include "platform/page_events.h"

namespace corvane::gtk {
namespace {

void on_drag_data_received(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* selection, guint, guint,
                           gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  spdlog::debug("Drag data received (dropped: {})", drag == self->dropped_context);
  if (drag != self->dropped_context) return;
  self->dropped_context = nullptr;
  GTexts uris(gtk_selection_data_get_uris(selection));
  if (!uris) return;
  json paths = json::array();
  for (gchar** uri = uris.get(); *uri; ++uri) {
    if (GText path{g_filename_from_uri(*uri, nullptr, nullptr)}) paths.push_back(path.get());
  }
  if (!paths.empty()) self->events.push(page_events::file_drop, dump_json(json{{"paths", paths}}));
  self->flush_events();
}

// Every "drag-drop" of any widget passes here; the web view's asks for the
// dropped data, whose answer names the files.
gboolean on_any_drag_drop(GSignalInvocationHint*, guint count, const GValue* values, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  if (count < 5 || g_value_get_object(&values[0]) != self->view) return TRUE;
  auto* drag = GDK_DRAG_CONTEXT(g_value_get_object(&values[1]));
  spdlog::debug("Files dropped on the window");
  self->dropped_context = drag;
  GdkAtom target = gtk_drag_dest_find_target(GTK_WIDGET(self->view), drag, nullptr);
  if (target != GDK_NONE) gtk_drag_get_data(GTK_WIDGET(self->view), drag, target, g_value_get_uint(&values[4]));
  return TRUE;
}

}  // namespace

void GtkShell::Impl::accept_file_drops() {
  gtk_drag_dest_add_uri_targets(GTK_WIDGET(view));
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), this);
  g_signal_add_emission_hook(g_signal_lookup("drag-drop", GTK_TYPE_WIDGET), 0, on_any_drag_drop, this, nullptr);
}

}  // namespace corvane::gtk
