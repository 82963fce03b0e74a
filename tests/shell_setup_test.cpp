// Start-up's setup routine, the tray and its menu, the quick-invoke shortcut
// and close-to-tray, against the recording shell.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "shell/close_to_tray.h"
#include "shell/quick_invoke.h"
#include "shell/setup_app.h"
#include "shell/tray.h"
#include "shell/tray_image.h"
#include "shell_log_capture.h"
#include "test_app.h"

using namespace corvane;
using namespace corvane::testing;
namespace fs = std::filesystem;

namespace {

// Keeps setup_app's other steps away from the real home folder and network.
struct SetupEnv {
  // Declare a SetupEnv first in a test: the folder is deleted when it goes out of scope, and HOME
  // must still exist while the app is being torn down.
  TempDir home;
  SetupEnv() {
    setenv("HOME", home.path().c_str(), 1);
    // A loopback address keeps any request setup makes on this machine.
    setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:9", 1);
  }
};

// Gives the first matching index, or lines.size() when nothing matches. A missing line therefore
// sorts after every real one, and a chain of "less than" checks that ends below lines.size()
// proves both the order and the presence of each line.
std::size_t index_of(const std::vector<std::string>& lines, const std::string& needle) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].find(needle) != std::string::npos) return i;
  return lines.size();
}

// Reads bytes as they are. A file that cannot be opened gives an empty string, so comparing with
// non-empty content also proves that the file exists.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(SetupApp, RunsEveryStepInOrderAndLogsReady) {
  SetupEnv env;
  LogCapture log;
  TestApp app;
  setup_app(app.app, {"/usr/bin/corvane-desktop"});

  auto actions = app.shell.actions();
  // Stops the test here if a step is missing, before the indexing below would run past the end.
  ASSERT_GE(actions.size(), 2u);
  EXPECT_EQ(actions[0], "tray");
  EXPECT_EQ(actions[1], "shortcut CmdOrCtrl+Shift+C");

  auto lines = log.lines();
  std::size_t shortcuts = index_of(lines, "info|Global shortcuts registered");
  std::size_t double_tap = index_of(lines, "info|Double-tap Control listener: not supported on this platform yet");
  std::size_t ready = index_of(lines, "info|Corvane Desktop ready");
  EXPECT_LT(shortcuts, double_tap);
  EXPECT_LT(double_tap, ready);
  // Being the last line also proves it was logged, which completes the chain above: both earlier
  // indexes are smaller and so are real lines. With no lines at all, the subtraction wraps to a
  // huge number and the check fails.
  EXPECT_EQ(ready, lines.size() - 1) << "ready is the last line of setup";
  EXPECT_TRUE(log.matching("Failed").empty());
  EXPECT_TRUE(log.matching("--vaultry-upload").empty());

  // The tray as built: image, tooltip, the two items in order.
  TraySpec tray = app.shell.tray();
  // The tray image is binary data, compared byte for byte through the string.
  EXPECT_EQ(tray.png, std::string(tray_image_png()));
  EXPECT_EQ(tray.tooltip, "Corvane Desktop");
  ASSERT_EQ(tray.menu.size(), 2u);
  EXPECT_EQ(tray.menu[0].id, "show");
  EXPECT_EQ(tray.menu[0].text, "Show Corvane");
  EXPECT_EQ(tray.menu[1].id, "quit");
  EXPECT_EQ(tray.menu[1].text, "Quit");
  EXPECT_TRUE(tray.menu[0].enabled && tray.menu[1].enabled);
}

TEST(SetupApp, TrayAndShortcutFailuresOnlyLog) {
  SetupEnv env;
  LogCapture log;
  TestApp app;
  // Both steps are made to fail in one run, to show that neither failure ends setup: the later
  // steps still log, down to the ready line.
  app.shell.tray_result = fail("image could not be decoded");
  app.shell.shortcut_result = fail("the key combination is held by another program");
  setup_app(app.app, {"corvane-desktop", "--vaultry-upload", "/a", "/b", "/c"});

  auto lines = log.lines();
  std::size_t tray = index_of(lines, "error|Failed to setup system tray: image could not be decoded");
  std::size_t shortcut =
      index_of(lines, "error|Failed to setup global shortcuts: the key combination is held by another program");
  std::size_t double_tap = index_of(lines, "Double-tap Control listener");
  std::size_t upload = index_of(lines, "info|Initial launch with --vaultry-upload: 3 paths");
  std::size_t ready = index_of(lines, "info|Corvane Desktop ready");
  EXPECT_LT(tray, shortcut);
  EXPECT_LT(shortcut, double_tap);
  EXPECT_LT(double_tap, upload);
  EXPECT_LT(upload, ready);
  // Closes the chain: without it a missing ready line would go unnoticed, since its index would be
  // lines.size(), which is still greater than the others.
  EXPECT_LT(ready, lines.size());
  EXPECT_TRUE(log.matching("Global shortcuts registered").empty());
  // The shortcut was still attempted after the tray failed.
  auto actions = app.shell.actions();
  EXPECT_NE(std::find(actions.begin(), actions.end(), "shortcut CmdOrCtrl+Shift+C"), actions.end());
}

TEST(SetupApp, FirstLaunchUploadPathsArriveAfterTheDelay) {
  SetupEnv env;
  LogCapture log;
  TestApp app;
  // Taken before setup_app, so the elapsed time below includes setup itself and can only be longer
  // than the delay alone.
  auto start = std::chrono::steady_clock::now();
  // Three paths are expected: the empty argument counts as one, and "-x" ends the walk before
  // "/tmp/d".
  setup_app(app.app, {"corvane-desktop", "--vaultry-upload", "/tmp/a b.txt", "", "/tmp/c", "-x", "/tmp/d"});
  // setup_app does not wait for the notice.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
  // Setup has returned but the notice is still pending, so the event must come from a later task
  // and not from setup_app itself.
  EXPECT_TRUE(app.shell.events_named("bf-vaultry-cli-upload").empty());
  ASSERT_TRUE(app.shell.wait_for_events("bf-vaultry-cli-upload", 1, 5000));
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound shows that the notice is really held back; the upper one leaves room for a
  // slow machine.
  EXPECT_GE(elapsed, std::chrono::milliseconds(1450));
  EXPECT_LT(elapsed, std::chrono::milliseconds(3000));
  auto events = app.shell.events_named("bf-vaultry-cli-upload");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].payload, R"(["/tmp/a b.txt","","/tmp/c"])");
  EXPECT_EQ(log.matching("Initial launch with --vaultry-upload: 3 paths").size(), 1u);
  // A first launch never forwards deep links as events.
  EXPECT_EQ(app.shell.events().size(), 1u);
}

TEST(SetupApp, NoUploadSwitchOrNoPathsStartsNoTask) {
  SetupEnv env;
  // Three ways to have no paths: no switch, a switch with nothing after it, and a switch followed
  // at once by a dash argument, which ends the walk before "/a". The sign-in link in the first
  // list must not cause an event either.
  for (std::vector<std::string> argv : {std::vector<std::string>{"corvane-desktop", "corvane://auth/callback?code=1"},
                                        {"corvane-desktop", "--vaultry-upload"},
                                        {"corvane-desktop", "--vaultry-upload", "-v", "/a"}}) {
    // A fresh capture and app for each list, so nothing from one pass can satisfy or spoil the
    // next.
    LogCapture log;
    TestApp app;
    setup_app(app.app, argv);
    app.runtime.drain();
    EXPECT_TRUE(app.shell.events().empty()) << argv.back();
    EXPECT_TRUE(log.matching("Initial launch").empty()) << argv.back();
  }
}

TEST(Tray, MenuAndIconHandlers) {
  TestApp app;
  ASSERT_TRUE(setup_tray(app.app).ok());
  TraySpec tray = app.shell.tray();
  // Drops the "tray" line that set-up recorded, so each case can compare the whole action list.
  // The handlers were copied out above and are called on that copy.
  app.shell.clear();

  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"show", {"show", "focus"}},
      {"quit", {"exit 0"}},
      {"Quit", {}},
      {"", {}},
      {"hide", {}},
  };
  for (const auto& [id, expected] : cases) {
    // Ids are matched exactly: "Quit", the empty id and an unknown one do nothing. The shell only
    // records "exit 0", so the loop goes on after the quit case.
    tray.on_menu(id);
    EXPECT_EQ(app.shell.actions(), expected) << id;
    app.shell.clear();
  }
  // A left click is reported twice (down and up): each shows and focuses.
  tray.on_click();
  tray.on_click();
  EXPECT_EQ(app.shell.actions(), (std::vector<std::string>{"show", "focus", "show", "focus"}));
}

TEST(QuickInvoke, PressEmitsOnceReleaseNothing) {
  LogCapture log;
  TestApp app;
  ASSERT_TRUE(setup_global_shortcuts(app.app).ok());
  auto handler = app.shell.shortcut();
  // An empty std::function would throw when called, so the test stops here if no handler was
  // registered.
  ASSERT_TRUE(handler);
  handler(true);
  handler(false);
  auto events = app.shell.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, "quick-invoke");
  // The payload is JSON text, so an event without data carries the word null and not an empty
  // string.
  EXPECT_EQ(events[0].payload, "null");
  EXPECT_EQ(log.matching("info|Quick invoke shortcut triggered").size(), 1u);
  // A press brings the window forward (the page's box would be of no use in
  // a hidden window); a release does nothing.
  std::vector<std::string> window;
  // Registering the shortcut left its own "shortcut ..." line; skipping it leaves what the press
  // did to the window.
  for (const auto& a : app.shell.actions())
    if (!a.starts_with("shortcut")) window.push_back(a);
  EXPECT_EQ(window, (std::vector<std::string>{"show", "focus"}));
}

TEST(QuickInvoke, EmitFailureIsLogged) {
  struct FailingEmit : ShellDouble {
    Status emit(std::string_view, std::string) override { return fail("no page"); }
  };
  LogCapture log;
  AppState state;
  FailingEmit shell;
  Runtime runtime{1};
  App app{state, shell, runtime};
  // Called directly, with no registration before it, because only the failing emit matters. The
  // failure ends up in the log with the shell's own message at its end.
  handle_quick_invoke_shortcut(app, true);
  EXPECT_EQ(log.matching("error|Failed to emit quick-invoke event: no page").size(), 1u);
}

TEST(CloseToTray, NoticeOnceThenOnlyHide) {
  TempDir dir;
  TestApp app;
  // Neither folder level exists yet, so the marker can be written only if the handler creates the
  // whole path first.
  const std::string data = dir.path() + "/nested/com.corvane.desktop";
  app.shell.app_data = data;

  // The event carries the answer back: the handler sets prevent_close in it, and the window stays
  // open only if that is true.
  WindowEvent close{WindowEventKind::close_requested};
  handle_window_event(app.app, "main", close);
  EXPECT_TRUE(close.prevent_close);
  EXPECT_EQ(app.shell.actions(),
            (std::vector<std::string>{"hide",
                                      "notify Corvane is still running: Corvane keeps running — right-click the tray "
                                      "icon to quit."}));
  // The marker is what makes the notice appear once. It lives on disk, so it outlasts the process.
  EXPECT_EQ(read_file(fs::path(data) / "tray-hint-shown"), "1");

  app.shell.clear();
  // A new event is needed, because the first one already has prevent_close set and would hide a
  // handler that left it alone.
  WindowEvent again{WindowEventKind::close_requested};
  handle_window_event(app.app, "main", again);
  EXPECT_TRUE(again.prevent_close);
  EXPECT_EQ(app.shell.actions(), std::vector<std::string>{"hide"});
}

TEST(CloseToTray, MarkerRules) {
  TempDir dir;
  struct Case {
    const char* name;
    // Receives a path that does not exist yet; each case makes whatever it needs there.
    std::function<void(const fs::path& data)> prepare;
    bool notice;
  };
  // The mere existence of the name decides. An empty file, a file holding "0" and even a folder
  // all suppress the notice, so the content must not be given a meaning without changing these
  // cases.
  const std::vector<Case> cases = {
      {"empty marker suppresses",
       [](const fs::path& d) {
         fs::create_directories(d);
         std::ofstream(d / "tray-hint-shown");
       },
       false},
      {"marker of other content suppresses",
       [](const fs::path& d) {
         fs::create_directories(d);
         std::ofstream(d / "tray-hint-shown") << "0";
       },
       false},
      {"a folder of that name suppresses", [](const fs::path& d) { fs::create_directories(d / "tray-hint-shown"); },
       false},
      {"no marker yet", [](const fs::path&) {}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    TestApp app;
    // Numbered folders, "0" to "3", keep one case's marker from suppressing the notice of the
    // next.
    fs::path data = fs::path(dir.path()) / std::to_string(n++);
    c.prepare(data);
    app.shell.app_data = data.string();
    WindowEvent close{WindowEventKind::close_requested};
    handle_window_event(app.app, "main", close);
    auto actions = app.shell.actions();
    // Two actions mean hide and notice, one means hide alone.
    EXPECT_EQ(actions.size(), c.notice ? 2u : 1u) << c.name;
    EXPECT_EQ(actions.front(), "hide") << c.name;
  }
}

TEST(CloseToTray, UnwritableMarkerShowsTheNoticeEveryTime) {
  TempDir dir;
  // The data folder's parent is a file, so the folder cannot be made.
  std::ofstream(dir.path() + "/file") << "x";
  TestApp app;
  app.shell.app_data = dir.path() + "/file/app";
  // With no marker on disk, the second close looks like the first, so both passes expect hide and
  // notice. A failed write must not stop the window from being hidden or the close from being held
  // back.
  for (int i = 0; i < 2; ++i) {
    app.shell.clear();
    WindowEvent close{WindowEventKind::close_requested};
    handle_window_event(app.app, "main", close);
    EXPECT_TRUE(close.prevent_close);
    EXPECT_EQ(app.shell.actions().size(), 2u);
  }
}

TEST(CloseToTray, OtherEventsAndWindowsAndNoDataFolder) {
  TestApp app;
  WindowEvent other{WindowEventKind::other};
  handle_window_event(app.app, "main", other);
  WindowEvent elsewhere{WindowEventKind::close_requested};
  // Only the main window is kept in the tray; a close request for another window goes through
  // untouched.
  handle_window_event(app.app, "settings", elsewhere);
  EXPECT_FALSE(other.prevent_close);
  EXPECT_FALSE(elsewhere.prevent_close);
  EXPECT_TRUE(app.shell.actions().empty());

  // No data folder: hidden, but no notice and no marker.
  app.shell.app_data.reset();
  WindowEvent close{WindowEventKind::close_requested};
  handle_window_event(app.app, "main", close);
  EXPECT_TRUE(close.prevent_close);
  EXPECT_EQ(app.shell.actions(), std::vector<std::string>{"hide"});
}
