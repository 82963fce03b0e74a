// Keeps GL out of the shell's own process on a machine without a GPU.
//
// There, GTK's display set-up probes GLX and WebKit's web context opens an
// EGL display, and both land on Mesa's software rasterizer: LLVM loaded and
// relocated, a rasterizer thread per core, about a tenth of a second before
// the web view exists. The shell process never renders with GL without a
// GPU (the page is painted in the web process and handed over in shared
// memory), so during that set-up GTK is told not to use GL and EGL finds no
// driver. The variables are taken back before WebKit starts its processes,
// which need EGL, and before the program starts anything else.
#pragma once
#include <string>
#include <vector>

namespace corvane {

class ShellWithoutGl {
 public:
  ShellWithoutGl() = default;
  ShellWithoutGl(ShellWithoutGl&& other) noexcept;
  ShellWithoutGl& operator=(ShellWithoutGl&& other) noexcept;
  ShellWithoutGl(const ShellWithoutGl&) = delete;
  ShellWithoutGl& operator=(const ShellWithoutGl&) = delete;
  ~ShellWithoutGl();

  // With no GPU on an X11 session, sets the variables the user has not set
  // themselves. Call before GTK opens the display and before any thread is
  // started (it changes the environment).
  static ShellWithoutGl begin(bool gpu);

  // Unsets what begin set; once the web context exists.
  void end();

  bool active() const { return !set_.empty(); }

 private:
  std::vector<std::string> set_;
};

}  // namespace corvane
