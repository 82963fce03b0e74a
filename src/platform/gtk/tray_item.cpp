// The tray icon: our StatusNotifierItem with its menu. A left click
// (Activate) and a middle click run the icon handler; the host shows the
// exported menu, and a host that asks us (ContextMenu) gets the same menu
// as a popup. The image is decoded from the program's PNG into the ARGB
// pixmaps the item carries.
#include <spdlog/spdlog.h>

#include "platform/gtk/gtk_shell_impl.h"
#include "platform/status_notifier_item.h"

namespace corvane::gtk {
namespace {

// A pixbuf as ARGB32 in network byte order, the item's pixmap format.
IconPixmap to_pixmap(GdkPixbuf* pixbuf) {
  IconPixmap out;
  out.width = gdk_pixbuf_get_width(pixbuf);
  out.height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  out.argb.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  std::size_t o = 0;
  for (int y = 0; y < out.height; ++y) {
    const guchar* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    for (int x = 0; x < out.width; ++x) {
      const guchar* p = row + x * channels;
      out.argb[o++] = static_cast<char>(alpha ? p[3] : 0xff);
      out.argb[o++] = static_cast<char>(p[0]);
      out.argb[o++] = static_cast<char>(p[1]);
      out.argb[o++] = static_cast<char>(p[2]);
    }
  }
  return out;
}

// The program's PNG at its own size and at the small size panels draw.
Outcome<std::vector<IconPixmap>> decode_icon(const std::string& png) {
  auto loader = adopt(gdk_pixbuf_loader_new_with_type("png", nullptr));
  GError* error = nullptr;
  bool decoded =
      loader &&
      gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png.data()), png.size(), &error) &&
      gdk_pixbuf_loader_close(loader.get(), &error);
  GErrorHandle failed(error);
  GdkPixbuf* pixbuf = decoded ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;  // the loader's
  if (!pixbuf) {
    if (loader) gdk_pixbuf_loader_close(loader.get(), nullptr);
    return fail(failed ? error_text(failed.get()) : std::string("no image"));
  }
  std::vector<IconPixmap> icons{to_pixmap(pixbuf)};
  if (auto small = adopt(gdk_pixbuf_scale_simple(pixbuf, 32, 32, GDK_INTERP_BILINEAR)))
    icons.push_back(to_pixmap(small.get()));
  return icons;
}

void on_popup_item_activate(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "corvane-item-id"));
  if (self->tray.on_menu && id) self->tray.on_menu(id);
}

GtkWidget* build_popup_menu(const TraySpec& spec, GtkShell::Impl* self) {
  GtkWidget* menu = gtk_menu_new();
  for (const TrayMenuItem& item : spec.menu) {
    GtkWidget* w = gtk_menu_item_new_with_label(item.text.c_str());
    gtk_widget_set_sensitive(w, item.enabled);
    g_object_set_data_full(G_OBJECT(w), "corvane-item-id", g_strdup(item.id.c_str()), g_free);
    g_signal_connect(w, "activate", G_CALLBACK(on_popup_item_activate), self);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), w);
  }
  gtk_widget_show_all(menu);
  g_object_ref_sink(menu);
  return menu;
}

}  // namespace

Status GtkShell::Impl::build_tray(TraySpec spec) {
  if (status_item) return fail("the tray icon is already set up");
  auto icons = decode_icon(spec.png);
  if (!icons) return fail("the tray image could not be decoded: " + icons.error());

  StatusNotifierSpec item;
  item.id = options.identifier;
  item.title = spec.tooltip;
  item.icons = std::move(*icons);
  for (const TrayMenuItem& m : spec.menu) item.menu.push_back({m.id, m.text, m.enabled});
  item.on_activate = [this] {
    if (tray.on_click) tray.on_click();
  };
  item.on_secondary_activate = item.on_activate;
  item.on_context_menu = [this](int, int) {
    if (tray_menu) gtk_menu_popup_at_pointer(GTK_MENU(tray_menu.get()), nullptr);
  };
  item.on_menu = [this](const std::string& id) {
    if (tray.on_menu) tray.on_menu(id);
  };
  item.on_log = [](const std::string& line) { spdlog::info("Tray: {}", line); };

  bool waiting = false;
  auto started = StatusNotifierItem::start(std::move(item), waiting);
  if (!started) return started.failure();
  tray = std::move(spec);
  tray_menu.reset(build_popup_menu(tray, this));
  status_item = std::move(*started);
  // No host yet: the icon stays exported and registers when a watcher appears.
  if (waiting) return fail("no StatusNotifierWatcher on the session bus; the tray icon appears when one does");
  return Status::done();
}

}  // namespace corvane::gtk
