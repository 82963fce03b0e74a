// The system-wide shortcut through keybinder (X11 key grabs).
#include <gdk/gdkx.h>
#include <keybinder.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "platform/gtk/gtk_shell_impl.h"

namespace corvane::gtk {
namespace {

// "CmdOrCtrl+Shift+C" -> "<Control><Shift>c"; nothing when it does not parse.
std::optional<std::string> to_gtk_accelerator(const std::string& accel, std::string& why) {
  std::vector<std::string> parts;
  std::stringstream in(accel);
  for (std::string p; std::getline(in, p, '+');) parts.push_back(p);
  if (parts.empty() || parts.back().empty()) {
    why = "no key in \"" + accel + "\"";
    return std::nullopt;
  }
  std::string out;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = parts[i];
    for (char& c : m) c = static_cast<char>(g_ascii_tolower(c));
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") out += "<Control>";
    else if (m == "shift") out += "<Shift>";
    else if (m == "alt" || m == "option") out += "<Alt>";
    else if (m == "super" || m == "cmd" || m == "command" || m == "meta") out += "<Super>";
    else {
      why = "unknown modifier \"" + parts[i] + "\"";
      return std::nullopt;
    }
  }
  std::string key = parts.back();
  if (key.size() == 1) key[0] = static_cast<char>(g_ascii_tolower(key[0]));
  out += key;
  guint keyval = 0;
  GdkModifierType mods{};
  gtk_accelerator_parse(out.c_str(), &keyval, &mods);
  if (keyval == 0) {
    why = "unknown key \"" + parts.back() + "\"";
    return std::nullopt;
  }
  return out;
}

}  // namespace

std::optional<std::string> GtkShell::Impl::bind_shortcut(const std::string& accelerator,
                                                         std::function<void(bool)> handler) {
  std::string why;
  auto keys = to_gtk_accelerator(accelerator, why);
  if (!keys) return "invalid shortcut " + accelerator + ": " + why;
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display))
    return std::string("system-wide shortcuts need an X11 session");
  static bool initialised = false;
  if (!initialised) {
    keybinder_init();
    initialised = true;
  }
  if (!shortcut_keys.empty()) return "a shortcut is already registered: " + shortcut_keys;
  shortcut_handler = std::move(handler);
  gboolean bound = keybinder_bind(
      keys->c_str(),
      [](const char*, void* data) {
        auto* self = static_cast<Impl*>(data);
        // The grab reports presses only.
        if (self->shortcut_handler) self->shortcut_handler(true);
      },
      this);
  if (!bound) {
    shortcut_handler = nullptr;
    return "the key combination " + accelerator + " is held by another program";
  }
  shortcut_keys = *keys;
  return std::nullopt;
}

}  // namespace corvane::gtk
