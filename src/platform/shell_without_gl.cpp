#include "platform/shell_without_gl.h"

#include <cstdlib>
#include <utility>

namespace corvane {

namespace {

// Set at all, even empty: the user's choice, left as it is.
bool is_set(const char* name) { return std::getenv(name) != nullptr; }

// GDK picks Wayland when the session offers it; GL is only kept out of the
// X11 shell, the case this is measured and tested on.
bool x11_session() {
  const char* backend = std::getenv("GDK_BACKEND");
  if (backend && *backend) return std::string(backend).rfind("x11", 0) == 0;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return !wayland || !*wayland;
}

}  // namespace

ShellWithoutGl::ShellWithoutGl(ShellWithoutGl&& other) noexcept : set_(std::exchange(other.set_, {})) {}

ShellWithoutGl& ShellWithoutGl::operator=(ShellWithoutGl&& other) noexcept {
  if (this != &other) {
    end();
    set_ = std::exchange(other.set_, {});
  }
  return *this;
}

ShellWithoutGl::~ShellWithoutGl() { end(); }

ShellWithoutGl ShellWithoutGl::begin(bool gpu) {
  ShellWithoutGl out;
  if (gpu || !x11_session()) return out;
  auto set = [&out](const char* name, const char* value) {
    if (setenv(name, value, 0) == 0) out.set_.emplace_back(name);
  };
  // GTK 3's own switch: no GLX probe when the display opens.
  if (!is_set("GDK_GL")) set("GDK_GL", "disable");
  // libglvnd's: EGL looks for its drivers' descriptions in this list of
  // folders only; /dev/null is none. A user who chose a driver keeps it.
  if (!is_set("__EGL_VENDOR_LIBRARY_DIRS") && !is_set("__EGL_VENDOR_LIBRARY_FILENAMES"))
    set("__EGL_VENDOR_LIBRARY_DIRS", "/dev/null");
  return out;
}

void ShellWithoutGl::end() {
  // Other threads run by now. glibc's unsetenv moves the remaining entries
  // within the environment's array and frees nothing, so a getenv on
  // another thread meanwhile reads no freed memory.
  for (const std::string& name : set_) unsetenv(name.c_str());
  set_.clear();
}

}  // namespace corvane
