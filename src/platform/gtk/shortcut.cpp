// The system-wide shortcut. Under Wayland no program may grab keys, so the
// desktop portal's GlobalShortcuts binds it; on X11 it is a passive key grab
// on the root window, which reports presses and releases whatever Caps Lock
// and Num Lock are.
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <spdlog/spdlog.h>
// Xlib names its int result type `Status` with a macro; nothing here uses
// it, and it would hide the program's own Status.
#undef Status

#include "platform/accelerator.h"
#include "platform/gtk/gtk_shell_impl.h"

namespace corvane::gtk {
namespace {

struct Grab {
  unsigned keycode = 0;
  unsigned modifiers = 0;  // X modifier masks
  GtkShell::Impl* shell = nullptr;
};
Grab g_grab;

constexpr unsigned kRelevantMods = ControlMask | ShiftMask | Mod1Mask | Mod4Mask;

struct XKeys {
  guint keyval = 0;
  unsigned mods = 0;  // X modifier masks
};

// "CmdOrCtrl+Shift+C" -> the key and its X modifier masks.
Outcome<XKeys> keys_for_x(const std::string& accel) {
  auto a = parse_accelerator(accel);
  if (!a) return a.failure();
  XKeys keys;
  keys.mods = (a->control ? ControlMask : 0) | (a->shift ? ShiftMask : 0) | (a->alt ? Mod1Mask : 0) |
              (a->super ? Mod4Mask : 0);
  keys.keyval = gdk_keyval_from_name(a->key.c_str());
  if (keys.keyval == 0 || keys.keyval == GDK_KEY_VoidSymbol) return fail("unknown key \"" + a->key + "\"");
  return keys;
}

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer) {
  auto* e = static_cast<XEvent*>(xevent);
  if ((e->type != KeyPress && e->type != KeyRelease) || !g_grab.shell) return GDK_FILTER_CONTINUE;
  if (e->xkey.keycode != g_grab.keycode) return GDK_FILTER_CONTINUE;
  bool pressed = e->type == KeyPress;
  // A release is reported with the modifiers already let go at times; a
  // press must carry exactly the shortcut's modifiers.
  if (pressed && (e->xkey.state & kRelevantMods) != g_grab.modifiers) return GDK_FILTER_CONTINUE;
  if (g_grab.shell->shortcut_handler) g_grab.shell->shortcut_handler(pressed);
  return GDK_FILTER_REMOVE;
}

// A Wayland session: its display is named, or the session says so.
bool wayland_session() {
  const char* display = g_getenv("WAYLAND_DISPLAY");
  const char* type = g_getenv("XDG_SESSION_TYPE");
  return (display && *display) || (type && g_ascii_strcasecmp(type, "wayland") == 0);
}

}  // namespace

Status GtkShell::Impl::bind_through_portal(const std::string& accelerator, std::function<void(bool)> handler) {
  auto portal = GlobalShortcutsPortal::start(
      "quick-invoke", "Quick invoke", accelerator,
      [this](bool pressed) {
        if (shortcut_handler) shortcut_handler(pressed);
      },
      [](const std::string& line) { spdlog::info("Shortcut: {}", line); });
  if (!portal) return fail("no system-wide shortcut under Wayland: " + portal.error());
  shortcut_handler = std::move(handler);
  shortcut_portal = std::move(*portal);
  shortcut_keys = accelerator;
  return Status::done();
}

Status GtkShell::Impl::bind_shortcut(const std::string& accelerator, std::function<void(bool)> handler) {
  auto keys = keys_for_x(accelerator);
  if (!keys) return fail("invalid shortcut " + accelerator + ": " + keys.error());
  const unsigned mods = keys->mods;
  if (!shortcut_keys.empty()) return fail("a shortcut is already registered: " + shortcut_keys);
  if (wayland_session()) return bind_through_portal(accelerator, std::move(handler));
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return fail("system-wide shortcuts need an X11 session or the desktop portal");

  Display* dpy = GDK_DISPLAY_XDISPLAY(display);
  Window root = DefaultRootWindow(dpy);
  KeyCode keycode = XKeysymToKeycode(dpy, keys->keyval);
  if (keycode == 0) return fail("no key on this keyboard for " + accelerator);

  // The same grab with Caps Lock and Num Lock (Mod2) on or off.
  const unsigned locks[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};
  gdk_x11_display_error_trap_push(display);
  for (unsigned lock : locks) XGrabKey(dpy, keycode, mods | lock, root, False, GrabModeAsync, GrabModeAsync);
  if (gdk_x11_display_error_trap_pop(display) != 0) {
    gdk_x11_display_error_trap_push(display);
    for (unsigned lock : locks) XUngrabKey(dpy, keycode, mods | lock, root);
    gdk_x11_display_error_trap_pop_ignored(display);
    return fail("the key combination " + accelerator + " is held by another program");
  }
  g_grab = Grab{keycode, mods, this};
  shortcut_handler = std::move(handler);
  gdk_window_add_filter(gdk_get_default_root_window(), on_root_event, nullptr);
  shortcut_keys = accelerator;
  return Status::done();
}

}  // namespace corvane::gtk
