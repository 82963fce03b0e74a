#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/shell_without_gl.h"

using corvane::ShellWithoutGl;

namespace {

const char* const kNames[] = {"GDK_GL", "__EGL_VENDOR_LIBRARY_DIRS", "__EGL_VENDOR_LIBRARY_FILENAMES",
                              "GDK_BACKEND", "WAYLAND_DISPLAY"};

using Env = std::map<std::string, std::string>;

std::optional<std::string> get(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::optional<std::string>(v) : std::nullopt;
}

Env snapshot() {
  Env out;
  for (const char* name : kNames)
    if (auto v = get(name)) out[name] = *v;
  return out;
}

void apply(const Env& env) {
  for (const char* name : kNames) unsetenv(name);
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
}

class ShellWithoutGlTest : public testing::Test {
 protected:
  void TearDown() override { apply(saved_); }
  Env saved_ = snapshot();
};

// What is set while the web context is made, for each kind of session and
// each variable a user may have set; afterwards the user's environment is
// back exactly, so WebKit's processes and whatever the program launches
// see no trace of it.
TEST_F(ShellWithoutGlTest, SetsOnlyWhatTheUserLeftUnsetAndTakesItBack) {
  const Env hidden = {{"GDK_GL", "disable"}, {"__EGL_VENDOR_LIBRARY_DIRS", "/dev/null"}};
  struct Case {
    const char* what;
    bool gpu;
    Env user;
    Env during;  // the user's variables plus these
  } cases[] = {
      {"no GPU, X11", false, {}, hidden},
      {"no GPU, X11 chosen on a Wayland session", false, {{"WAYLAND_DISPLAY", "wayland-0"}, {"GDK_BACKEND", "x11"}},
       hidden},
      {"no GPU, empty WAYLAND_DISPLAY", false, {{"WAYLAND_DISPLAY", ""}}, hidden},
      {"a GPU", true, {}, {}},
      {"no GPU, Wayland", false, {{"WAYLAND_DISPLAY", "wayland-0"}}, {}},
      {"no GPU, Wayland backend asked for", false, {{"GDK_BACKEND", "wayland"}}, {}},
      {"the user's GDK_GL", false, {{"GDK_GL", "gles"}}, {{"__EGL_VENDOR_LIBRARY_DIRS", "/dev/null"}}},
      {"the user's empty GDK_GL", false, {{"GDK_GL", ""}}, {{"__EGL_VENDOR_LIBRARY_DIRS", "/dev/null"}}},
      {"the user's EGL folders", false, {{"__EGL_VENDOR_LIBRARY_DIRS", "/opt/egl"}}, {{"GDK_GL", "disable"}}},
      {"the user's EGL driver", false, {{"__EGL_VENDOR_LIBRARY_FILENAMES", "/opt/egl/x.json"}},
       {{"GDK_GL", "disable"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    apply(c.user);
    Env during = c.user;
    during.insert(c.during.begin(), c.during.end());
    {
      ShellWithoutGl gl = ShellWithoutGl::begin(c.gpu);
      EXPECT_EQ(gl.active(), !c.during.empty());
      EXPECT_EQ(snapshot(), during);
      ShellWithoutGl moved = std::move(gl);
      EXPECT_FALSE(gl.active());
      EXPECT_EQ(snapshot(), during);
      moved.end();
      EXPECT_EQ(snapshot(), c.user);
      moved.end();
      EXPECT_EQ(snapshot(), c.user);
    }
    // Dropped without end: the destructor gives it back too.
    { ShellWithoutGl gl = ShellWithoutGl::begin(c.gpu); }
    EXPECT_EQ(snapshot(), c.user);
  }
}

}  // namespace
