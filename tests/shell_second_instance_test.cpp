// A second launch: the collectors, and what the running instance does.
#include <gtest/gtest.h>

#include "shell/second_instance.h"
#include "shell_log_capture.h"
#include "test_app.h"

using namespace corvane;
using namespace corvane::testing;

using Args = std::vector<std::string>;

// Follows the argument list of a second launch through the running instance. Four collectors each
// read the same list: sign-in links, upload links, paths after the upload switch, and every link
// of the program's schemes. handle_second_instance logs the list with sign-in codes removed,
// brings the window forward, and emits one event for each collector that found something. The
// tests fix the order of those events, the exact JSON and log text, and that a failed emit does
// not hold back the rest.
TEST(SecondInstance, Collectors) {
  struct Case {
    const char* name;
    Args argv;
    Args auth, upload, cli;
    Args links;  // every link of the program's schemes
  };
  const std::vector<Case> cases = {
      {"program path only", {"/usr/bin/corvane-desktop"}, {}, {}, {}},
      {"links whole, both schemes",
       {"prog", "corvane://auth/callback?code=1&state=2", "brindlefox://auth/callback/more",
        "brindlefox://vaultry/upload?paths=%2Ftmp%2Fa", "corvane://vaultry/upload"},
       {"corvane://auth/callback?code=1&state=2", "brindlefox://auth/callback/more"},
       {"brindlefox://vaultry/upload?paths=%2Ftmp%2Fa", "corvane://vaultry/upload"},
       {},
       {"corvane://auth/callback?code=1&state=2", "brindlefox://auth/callback/more",
        "brindlefox://vaultry/upload?paths=%2Ftmp%2Fa", "corvane://vaultry/upload"}},
      {"prefixes are case-sensitive and whole",
       {"prog", "CORVANE://auth/callback", "corvane://auth/callbac", "corvane://composio/connected",
        " corvane://auth/callback", "Brindlefox://vaultry/upload"},
       {}, {}, {},
       {"corvane://auth/callbac", "corvane://composio/connected"}},
      {"other links and bare schemes are not the program's",
       {"prog", "https://corvane.example/", "corvane://", "corvane:/x", "xcorvane://a", "brindlefox://composio/connected?toolkit=notion"},
       {}, {}, {},
       {"brindlefox://composio/connected?toolkit=notion"}},
      {"switch then a dash argument ends the walk",
       {"prog", "--vaultry-upload", "/a", "/b", "-x", "/c"}, {}, {}, {"/a", "/b"}},
      {"switch directly followed by a dash argument", {"prog", "--vaultry-upload", "--other", "/a"}, {}, {}, {}},
      {"switch at the end", {"prog", "/a", "--vaultry-upload"}, {}, {}, {}},
      {"switch twice", {"prog", "--vaultry-upload", "/a", "--vaultry-upload", "/b"}, {}, {}, {"/a", "/b"}},
      {"empty argument is a path", {"prog", "--vaultry-upload", "", "/a"}, {}, {}, {"", "/a"}},
      {"a lone dash ends the walk", {"prog", "--vaultry-upload", "/a", "-", "/b"}, {}, {}, {"/a"}},
      {"paths before the switch are not collected", {"prog", "/x", "--vaultry-upload", "/a"}, {}, {}, {"/a"}},
      {"upload link after the switch counts twice",
       {"prog", "--vaultry-upload", "corvane://vaultry/upload?paths=x"},
       {},
       {"corvane://vaultry/upload?paths=x"},
       {"corvane://vaultry/upload?paths=x"},
       {"corvane://vaultry/upload?paths=x"}},
      {"the program path goes through the same tests", {"corvane://auth/callback"}, {"corvane://auth/callback"}, {}, {},
       {"corvane://auth/callback"}},
  };
  // All four collectors run on every row, so overlaps have to be spelled out. In the row with an
  // upload link after the switch, the same string is expected as an upload link, as a path and as
  // a program link.
  for (const Case& c : cases) {
    EXPECT_EQ(collect_auth_callback_links(c.argv), c.auth) << c.name;
    EXPECT_EQ(collect_upload_deep_links(c.argv), c.upload) << c.name;
    EXPECT_EQ(collect_cli_upload_paths(c.argv), c.cli) << c.name;
    EXPECT_EQ(collect_program_links(c.argv), c.links) << c.name;
  }
}

TEST(SecondInstance, FourEventsInOrderAfterTheWindowIsBroughtForward) {
  LogCapture log;
  TestApp app;
  // The path walk starts at the switch and stops at "-x", so only "a" and "b" are paths; "c" and
  // the links behind it are not. The link collectors ignore the switch and the dash and look at
  // the whole list.
  handle_second_instance(app.app,
                         {"/usr/bin/corvane-desktop", "--vaultry-upload", "a", "b", "-x", "c",
                          "corvane://vaultry/upload?paths=%2Ftmp%2Fz", "brindlefox://auth/callback?code=9",
                          "corvane://composio/connected?toolkit=notion"},
                         "/home/someone");
  EXPECT_EQ(app.shell.actions(), (Args{"show", "unminimize", "focus"}));
  auto events = app.shell.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].event, "bf-deep-link-forwarded");
  EXPECT_EQ(events[0].payload, R"(["brindlefox://auth/callback?code=9"])");
  EXPECT_EQ(events[1].event, "bf-vaultry-deep-link");
  EXPECT_EQ(events[1].payload, R"(["corvane://vaultry/upload?paths=%2Ftmp%2Fz"])");
  EXPECT_EQ(events[2].event, "bf-vaultry-cli-upload");
  EXPECT_EQ(events[2].payload, R"(["a","b"])");
  EXPECT_EQ(events[3].event, "deep-link://new-url");
  // The last event carries all the program's links in argument order. It repeats the two links
  // sent above and adds the composio link, which has no event of its own.
  EXPECT_EQ(events[3].payload,
            R"(["corvane://vaultry/upload?paths=%2Ftmp%2Fz","brindlefox://auth/callback?code=9","corvane://composio/connected?toolkit=notion"])");

  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  // Only the log hides the code: the event above carries the sign-in link whole, since the page
  // needs it. Upload links are logged unchanged.
  EXPECT_EQ(lines[0],
            "info|Secondary launch intercepted with argv: [\"/usr/bin/corvane-desktop\", \"--vaultry-upload\", "
            "\"a\", \"b\", \"-x\", \"c\", \"corvane://vaultry/upload?paths=%2Ftmp%2Fz\", "
            "\"brindlefox://auth/callback?[redacted]\", \"corvane://composio/connected?toolkit=notion\"]");
  EXPECT_EQ(lines[1], "info|CLI --vaultry-upload forwarded 2 paths");
}

TEST(SecondInstance, NothingToForward) {
  LogCapture log;
  TestApp app;
  handle_second_instance(app.app, {"/usr/bin/corvane-desktop"}, "/");
  EXPECT_EQ(app.shell.actions(), (Args{"show", "unminimize", "focus"}));
  // An empty list sends no event at all, rather than one with "[]", and the line about forwarded
  // paths is left out as well.
  EXPECT_TRUE(app.shell.events().empty());
  EXPECT_EQ(log.lines(), Args{"info|Secondary launch intercepted with argv: [\"/usr/bin/corvane-desktop\"]"});
}

TEST(SecondInstance, SignInCodesAreKeptOutOfTheLog) {
  // The text after the first "?" or "#" of a sign-in link is replaced and the separator kept. A
  // sign-in link with neither is left as it is, and so are links of other kinds, whatever their
  // query.
  EXPECT_EQ(redact_sign_in_codes({"p", "corvane://auth/callback?code=1&state=2", "brindlefox://auth/callback#x",
                                  "corvane://auth/callback", "corvane://vaultry/upload?paths=a"}),
            (Args{"p", "corvane://auth/callback?[redacted]", "brindlefox://auth/callback#[redacted]",
                  "corvane://auth/callback", "corvane://vaultry/upload?paths=a"}));
}

TEST(SecondInstance, ArgumentListEscapes) {
  EXPECT_EQ(format_argv({}), "[]");
  EXPECT_EQ(format_argv({"a \"q\" \\", "tab\there", "nl\n", std::string("\x01", 1), "é"}),
            R"(["a \"q\" \\", "tab\there", "nl\n", "\u{1}", "é"])");
}

TEST(SecondInstance, EmitFailuresDoNotStopTheNextEvents) {
  struct FailingEmit : ShellDouble {
    // The override replaces the recording emit, so events() would stay empty; this list shows
    // which events were attempted.
    std::vector<std::string> tried;
    Status emit(std::string_view e, std::string) override {
      tried.emplace_back(e);
      return fail("gone");
    }
  };
  AppState state;
  FailingEmit shell;
  Runtime runtime{1};
  // Put together by hand so that the failing shell can take the place of the usual double.
  App app{state, shell, runtime};
  // Both links stand before the switch, so they do not count as paths, and "x" is the only one.
  // Every collector finds something, so all four emits are due, and each of them fails.
  handle_second_instance(app, {"p", "corvane://auth/callback", "corvane://vaultry/upload", "--vaultry-upload", "x"},
                         "");
  EXPECT_EQ(shell.tried, (Args{"bf-deep-link-forwarded", "bf-vaultry-deep-link", "bf-vaultry-cli-upload", "deep-link://new-url"}));
}
