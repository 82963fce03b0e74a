// The tray icon: an AppIndicator (StatusNotifierItem) with its menu. The
// icon's image is decoded from the program's PNG and handed to the
// indicator as a file in the user's private temporary folder.
#include <libayatana-appindicator/app-indicator.h>
#include <spdlog/spdlog.h>

#include "platform/gtk/gtk_shell_impl.h"
#include "platform/user_dirs.h"

namespace corvane::gtk {

// Builds the menu, decodes the image, saves it as a file and creates the indicator, in that order.
// The members are set only at the end, so a failure on the way leaves them unchanged and a later
// call can try again.
Status GtkShell::Impl::build_tray(TraySpec spec) {
  if (indicator) return fail("the tray icon is already set up");
  // The menu.
  GtkWidget* menu = gtk_menu_new();
  GtkWidget* first_item = nullptr;
  for (const TrayMenuItem& item : spec.menu) {
    GtkWidget* w = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(w, item.enabled);
    // The item owns a copy of the id, freed along with it, so the id does not depend on `spec`,
    // which is moved away below.
    g_object_set_data_full(G_OBJECT(w), "corvane-item-id", g_strdup(item.id.c_str()), g_free);
    // The handler looks up `tray.on_menu` when the item is chosen, not now, since `tray` is filled
    // only at the end.
    g_signal_connect(w, "activate", G_CALLBACK(+[](GtkMenuItem* mi, gpointer d) {
                       auto* self = static_cast<Impl*>(d);
                       const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(mi), "corvane-item-id"));
                       if (self->tray.on_menu && id) self->tray.on_menu(id);
                     }),
                     this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
    if (!first_item) first_item = w;
  }
  gtk_widget_show_all(menu);

  // The image.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  bool decoded = loader &&
                 gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(spec.png.data()), spec.png.size(),
                                         &error) &&
                 gdk_pixbuf_loader_close(loader, &error);
  // The pixbuf belongs to the loader, so the loader is kept until the image has been saved.
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) {
    std::string why = error ? gerror_text(error) : std::string("no image");
    if (loader) {
      // A loader must be closed before its last reference goes, also after a failed write.
      gdk_pixbuf_loader_close(loader, nullptr);
      g_object_unref(loader);
    }
    // A new menu has only a floating reference; sinking and then dropping it frees the menu and
    // its items.
    g_object_ref_sink(menu);
    g_object_unref(menu);
    return fail("the tray image could not be decoded: " + why);
  }
  auto dir = private_temp_dir();
  if (!dir) {
    g_object_unref(loader);
    g_object_ref_sink(menu);
    g_object_unref(menu);
    return fail("no private folder for the tray image: " + dir.error());
  }
  std::string icon_dir = *dir + "/" + options.identifier + "-tray";
  g_mkdir_with_parents(icon_dir.c_str(), 0700);
  // The indicator gets a folder and an icon name without suffix. With the identifier "app" the
  // name is "app-tray" and the file is "app-tray/app-tray.png" in the private folder.
  std::string icon_name = options.identifier + "-tray";
  std::string icon_path = icon_dir + "/" + icon_name + ".png";
  bool saved = gdk_pixbuf_save(pixbuf, icon_path.c_str(), "png", &error, nullptr);
  g_object_unref(loader);
  if (!saved) {
    g_object_ref_sink(menu);
    g_object_unref(menu);
    return fail("the tray image could not be stored: " + gerror_text(error));
  }

  AppIndicator* ind = app_indicator_new_with_path(options.identifier.c_str(), icon_name.c_str(),
                                                  APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
  if (!ind) {
    g_object_ref_sink(menu);
    g_object_unref(menu);
    return fail("the tray icon could not be created");
  }
  app_indicator_set_title(ind, spec.tooltip.c_str());
  app_indicator_set_menu(ind, GTK_MENU(menu));
  // The indicator opens the menu on a click; a middle click runs the first item.
  if (first_item) app_indicator_set_secondary_activate_target(ind, first_item);
  app_indicator_set_status(ind, APP_INDICATOR_STATUS_ACTIVE);
  // From here on a second call is refused by the check at the top.
  indicator = G_OBJECT(ind);
  tray_menu = menu;
  tray = std::move(spec);
  return Status::done();
}

}  // namespace corvane::gtk
