// The small state commands, the page's log lines and the macOS stand-ins.
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <sstream>

#include "app/logging.h"
#include "test_app.h"

using namespace corvane;
using namespace corvane::testing;

// Sends commands to a TestApp as the page would and compares the answers, mostly as exact text, so
// key order, wording and number format are part of what is checked. A refusal carries its message
// in the same text field as a result. The tests share process state: the first sets the base URL
// in the environment, and the log test sets up the default logger and lends it a sink that it must
// take back.
TEST(StateCommands, UnreadCountAndAppInfo) {
  // The trailing slash is part of the case: base_url in the answer below comes without it.
  setenv("DESKTOP_BF_BASE_URL", "https://svc.example/", 1);
  TestApp app;
  EXPECT_EQ(app.call("set_agent_unread", json::object({{"count", 7}})).text, "null");
  Answer info = app.call("get_app_info");
  ASSERT_TRUE(info.ok);
  EXPECT_EQ(info.text,
            R"({"version":"0.3.16","platform":"linux","arch":"x86_64","base_url":"https://svc.example","agent_unread":7})");
  // A refused count leaves the stored one alone.
  EXPECT_FALSE(app.call("set_agent_unread", json::object({{"count", 3.5}})).ok);
  EXPECT_EQ(app.state.agent_unread.get(), 7u);
}

TEST(StateCommands, LogEventLevelsAndTheDefaultFilter) {
  // Cleared before init_logging, so that a level set in the environment of the test run cannot
  // replace the default checked below.
  unsetenv("SPDLOG_LEVEL");
  init_logging();
  auto logger = spdlog::default_logger();
  EXPECT_EQ(logger->name(), "corvane_desktop");
  EXPECT_EQ(logger->level(), spdlog::level::info);
  std::ostringstream out;
  auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(out);
  // Gives lines such as "warning|[frontend] m-warn": spdlog's own level name, then the message.
  sink->set_pattern("%l|%v");
  logger->sinks().push_back(sink);

  TestApp app;
  // Level names match exactly: "WARN", "trace" and the empty string are logged as info.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"error", "error|[frontend] m-error"}, {"warn", "warning|[frontend] m-warn"},
      {"info", "info|[frontend] m-info"},    {"WARN", "info|[frontend] m-WARN"},
      {"trace", "info|[frontend] m-trace"},  {"", "info|[frontend] m-"},
  };
  for (const auto& [level, line] : cases) {
    EXPECT_EQ(app.call("log_event", json::object({{"level", level}, {"message", std::string("m-") + level}})).text,
              "null");
    EXPECT_NE(out.str().find(line), std::string::npos) << level;
  }
  // "debug" is recognised, unlike "trace", so the line gets a level below info and the default
  // filter drops it.
  app.call("log_event", json::object({{"level", "debug"}, {"message", "hidden"}}));
  EXPECT_EQ(out.str().find("hidden"), std::string::npos);
  // The sink writes to the local out while the logger outlives this test, so it has to go before
  // out is destroyed.
  logger->sinks().pop_back();
}

TEST(StateCommands, MacosStandIns) {
  TestApp app;
  const std::vector<std::tuple<const char*, json, bool, const char*>> cases = {
      {"macos_notification_permission", json::object(), true, R"({"status":"unsupported"})"},
      {"macos_request_notification_permission", json::object(), true, R"({"status":"unsupported"})"},
      {"macos_send_notification", json::object({{"title", "t"}}), false,
       "macos notifications are not supported on this platform"},
      {"macos_send_notification", json::object({{"title", "t"}, {"extra", json::object()}}), false,
       "macos notifications are not supported on this platform"},
      {"install_finder_action", json::object(), false, "Finder Actions are only available on macOS"},
      {"uninstall_finder_action", json::object(), false, "Finder Actions are only available on macOS"},
      {"check_finder_action_installed", json::object(), true, "false"},
      {"open_input_monitoring_settings", json::object(), true, "null"},
  };
  for (const auto& [name, args, ok, text] : cases) {
    Answer a = app.call(name, args);
    EXPECT_EQ(a.ok, ok) << name;
    EXPECT_EQ(a.text, text) << name;
  }
  // Arguments are read before the platform answer.
  EXPECT_EQ(app.call("macos_send_notification", json::object({{"title", "t"}, {"extra", "x"}})).text,
            "invalid args `extra` for command `macos_send_notification`: invalid type: string \"x\", expected "
            "struct MacosNotifExtra");
  EXPECT_EQ(app.call("macos_send_notification", json::object({{"extra", json::object()}})).text.rfind(
                "invalid args `title`", 0),
            0u);
  // The argument is an object this time, so the message names the field inside it that has the
  // wrong type.
  EXPECT_EQ(app.call("macos_send_notification", json::object({{"title", "t"}, {"extra", {{"id", 5}}}})).text,
            "invalid args `extra` for command `macos_send_notification`: invalid type: integer `5`, expected a "
            "string at `id`");
}
