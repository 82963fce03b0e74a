// The session slots and the sign-in commands against the stand-in service:
// what goes on the wire, what is stored, and the failure texts.
#include <gtest/gtest.h>

#include <ostream>
#include <thread>

#include "app/logging.h"
#include "fake_service/fake_service.h"
#include "service/service_client.h"
#include "service/sign_in_records.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

const std::string kRefused = "Login not supported in native app. Please use save_api_key with your consumer API key.";

// These answers carry only the fields the records insist on. The optional ones left out, such as
// expires_at, come back as null in the expected results.
const char* kStartAnswer = R"({"ok":true,"challenge_id":"c1","state":"s1","connect_url":"https://x/c"})";
const char* kExchangeAnswer = R"({"ok":true,"access_token":"acc","refresh_token":"ref"})";
// The tokens differ from those of the exchange answer, so a slot check shows which answer was
// stored.
const char* kRefreshAnswer = R"({"ok":true,"access_token":"acc2","refresh_token":"ref2"})";
const char* kLogoutAnswer = R"({"ok":true})";

// A base of its own because base classes are built in the order they are listed: init_logging has
// run before LogText attaches to the logger.
struct ProgramLogger {
  ProgramLogger() { init_logging(); }
};
// The log lines written while it lives, on the program's own logger and with
// its name in every line.
struct LogCapture : ProgramLogger, LogText {
  // This pattern produces lines such as `info|corvane_desktop|Session cleared`, which the tests
  // compare whole.
  LogCapture() : LogText("%l|%n|%v") {}
};

// A snapshot of the three session values, so a test can compare all of them at once and catch a
// write to a slot that should have been left alone. An absent text is not equal to an empty one.
struct Slots {
  std::optional<std::string> token;
  std::optional<std::string> email;
  std::uint32_t unread = 0;
  bool operator==(const Slots&) const = default;
};

// The values are read one after another, not in one step, so take a snapshot only when no command
// is still running.
Slots slots(AppState& s) { return {s.auth_token.get(), s.user_email.get(), s.agent_unread.get()}; }
// Overwrites all three slots; std::nullopt stands for the signed-out state of a text slot.
void set_slots(AppState& s, const Slots& v) {
  s.auth_token.set(v.token);
  s.user_email.set(v.email);
  s.agent_unread.set(v.unread);
}

// gtest finds this operator through the namespace of Slots and uses it in failure messages.
// "<absent>" keeps a missing text apart from an empty one.
std::ostream& operator<<(std::ostream& o, const Slots& s) {
  return o << "{" << s.token.value_or("<absent>") << ", " << s.email.value_or("<absent>") << ", " << s.unread << "}";
}

// The stand-in plus a whole application pointed at it.
struct SessionCommands : ::testing::Test {
  // Runs after svc and app are built, so the application exists before the variable is set. The
  // tests therefore depend on the base URL being looked up when a request is made, and some change
  // it again midway.
  void SetUp() override {
    // Cleared so that a value from the surrounding shell plays no part in the test.
    unsetenv("BF_BASE_URL");
    setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  }
  // Declared before app, so it is built first and destroyed last: the application never outlives
  // the service it talks to.
  fake::FakeService svc;
  TestApp app;
};

// Command arguments use camelCase keys, while the request bodies sent to the service use
// snake_case, as codeChallenge and code_challenge show.
json start_args() {
  return {{"codeChallenge", "cc"}, {"stateValue", "st"}, {"platform", "linux"}, {"deviceName", "pc"}};
}
// Returns a new object on each call, so a test may damage its copy without affecting others.
json exchange_args() {
  return {{"challengeId", "c1"}, {"code", "k"}, {"codeVerifier", "v"}, {"platform", "linux"}, {"deviceName", "pc"}};
}

}  // namespace

// ---- what goes on the wire ----------------------------------------------------

TEST_F(SessionCommands, RequestBodiesByteForByte) {
  // A configured trailing "/" is not part of the base URL the service is told.
  setenv("DESKTOP_BF_BASE_URL", (svc.url() + "//").c_str(), 1);
  svc.reply("POST", "/app/auth/desktop/start", 200, kStartAnswer);
  svc.reply("POST", "/app/auth/desktop/exchange", 200, kExchangeAnswer);
  svc.reply("POST", "/app/auth/desktop/refresh", 200, kRefreshAnswer);
  svc.reply("POST", "/app/auth/desktop/logout", 200, kLogoutAnswer);
  svc.reply("POST", "/app/login", 200, R"({"token":"t"})");
  // Values go as given: nothing trimmed, quotes escaped, empty texts kept.
  const std::string odd = " a \"q\" é\\ ";
  struct Case {
    const char* command;
    json args;
    const char* path;
    std::string body;
  };
  // The bodies are compared as exact text, so key order counts: keys are sorted, whatever order
  // the arguments come in. For start, app_base_url and redirect_uri are not arguments; the command
  // adds them itself.
  const std::vector<Case> cases = {
      {"desktop_auth_start",
       {{"codeChallenge", odd}, {"stateValue", "st"}, {"platform", "linux"}, {"deviceName", ""}},
       "/app/auth/desktop/start",
       R"({"app_base_url":")" + svc.url() +
           R"(","code_challenge":" a \"q\" é\\ ","device_name":"","platform":"linux","redirect_uri":"corvane://auth/callback","state":"st"})"},
      {"desktop_auth_exchange",
       {{"challengeId", "c1"}, {"code", "k"}, {"codeVerifier", "v"}, {"platform", "linux"}, {"deviceName", odd}},
       "/app/auth/desktop/exchange",
       R"({"challenge_id":"c1","code":"k","code_verifier":"v","device_name":" a \"q\" é\\ ","platform":"linux"})"},
      {"desktop_auth_refresh", {{"refreshToken", "r-1"}}, "/app/auth/desktop/refresh", R"({"refresh_token":"r-1"})"},
      {"desktop_auth_logout", {{"refreshToken", ""}}, "/app/auth/desktop/logout", R"({"refresh_token":""})"},
      {"auth_login", {{"email", "a@b.c"}, {"password", odd}}, "/app/login",
       R"({"email":"a@b.c","password":" a \"q\" é\\ "})"},
  };
  for (const auto& c : cases) {
    // Signed in: only logout may carry the credential.
    set_slots(app.state, {"held", "m@x", 0});
    // Drops the recorded requests but leaves the scripted replies in place, so what is found below
    // belongs to this row alone.
    svc.clear_requests();
    Answer a = app.call(c.command, c.args);
    ASSERT_TRUE(a.ok) << c.command << ": " << a.text;
    auto reqs = svc.requests();
    // Exactly one request also rules out a retry or a second call. It has to be an ASSERT, because
    // reqs[0] is read next.
    ASSERT_EQ(reqs.size(), 1u) << c.command;
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, c.path);
    EXPECT_EQ(reqs[0].body, c.body) << c.command;
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
    // A client with the program's default headers would send application/json here.
    EXPECT_EQ(reqs[0].header("Accept"), "*/*") << "none of the program's headers";
    if (std::string(c.command) == "desktop_auth_logout") EXPECT_EQ(reqs[0].header("Authorization"), "Bearer held");
    else EXPECT_FALSE(reqs[0].header("Authorization").has_value()) << c.command;
  }
}

// ---- the slot table -------------------------------------------------------------

TEST_F(SessionCommands, SuccessfulAnswersWriteTheSlots) {
  struct Case {
    const char* name;
    Slots before;
    const char* command;
    const char* answer;
    Slots after;
    std::string result;
  };
  // All three slots start filled, so both an unwanted write and a missing one show up.
  const Slots in{"old", "old@x", 3};
  // The rows fix which answer fields reach the slots. Exchange stores access_token whatever `ok`
  // says, and replaces the e-mail only if the answer has one: with null, "old@x" stays. Refresh
  // never takes an e-mail: "other@x" is neither stored nor written back, as its record has no user
  // field. Start touches nothing, and only logout resets the count, from 3 to 0.
  const std::vector<Case> cases = {
      {"exchange without user keeps the e-mail", in, "desktop_auth_exchange", kExchangeAnswer, {"acc", "old@x", 3},
       R"({"ok":true,"access_token":"acc","refresh_token":"ref","token_type":null,"expires_at":null,"refresh_expires_at":null,"user":null})"},
      {"exchange with a null e-mail keeps it", in, "desktop_auth_exchange",
       R"({"ok":true,"access_token":"acc","refresh_token":"ref","user":{"email":null,"user_id":"u1"}})",
       {"acc", "old@x", 3},
       R"({"ok":true,"access_token":"acc","refresh_token":"ref","token_type":null,"expires_at":null,"refresh_expires_at":null,"user":{"email":null,"user_id":"u1"}})"},
      {"exchange with an e-mail stores it", {}, "desktop_auth_exchange",
       R"({"user":{"email":"n@x"},"refresh_token":"ref","access_token":"acc","ok":false,"extra":[1,{"a":2}]})",
       {"acc", "n@x", 0},
       R"({"ok":false,"access_token":"acc","refresh_token":"ref","token_type":null,"expires_at":null,"refresh_expires_at":null,"user":{"email":"n@x","user_id":null}})"},
      {"refresh keeps the e-mail", in, "desktop_auth_refresh",
       R"({"ok":true,"access_token":"acc2","refresh_token":"ref2","token_type":"Bearer","expires_at":"e","refresh_expires_at":"r","user":{"email":"other@x"}})",
       {"acc2", "old@x", 3},
       R"({"ok":true,"access_token":"acc2","refresh_token":"ref2","token_type":"Bearer","expires_at":"e","refresh_expires_at":"r"})"},
      {"refresh from signed out signs in without an e-mail", {}, "desktop_auth_refresh", kRefreshAnswer,
       {"acc2", std::nullopt, 0},
       R"({"ok":true,"access_token":"acc2","refresh_token":"ref2","token_type":null,"expires_at":null,"refresh_expires_at":null})"},
      {"refresh with an empty token stores it", in, "desktop_auth_refresh",
       R"({"ok":true,"access_token":"","refresh_token":""})", {"", "old@x", 3},
       R"({"ok":true,"access_token":"","refresh_token":"","token_type":null,"expires_at":null,"refresh_expires_at":null})"},
      {"start writes nothing", in, "desktop_auth_start", kStartAnswer, in,
       R"({"ok":true,"challenge_id":"c1","state":"s1","connect_url":"https://x/c","expires_at":null})"},
      {"logout clears both slots and the count", in, "desktop_auth_logout", R"({"ok":true,"revoked":true})",
       {std::nullopt, std::nullopt, 0}, R"({"ok":true,"revoked":true})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_slots(app.state, c.before);
    // The pattern covers all four desktop paths, so a row needs to name only its command. It is
    // registered again on each pass, and the rows rely on the newest reply being the one served.
    svc.reply("POST", "/app/auth/desktop/.*", 200, c.answer);
    // Refresh and logout share the last branch, since both take only refreshToken.
    json args = std::string(c.command) == "desktop_auth_start"      ? start_args()
                : std::string(c.command) == "desktop_auth_exchange" ? exchange_args()
                                                                    : json{{"refreshToken", "r"}};
    Answer a = app.call(c.command, args);
    ASSERT_TRUE(a.ok) << a.text;
    // The answer is the record written out again, not the service's body passed through: unknown
    // fields such as "extra" are gone and missing optional ones appear as null.
    EXPECT_EQ(a.text, c.result);
    EXPECT_EQ(slots(app.state), c.after);
  }
}

TEST_F(SessionCommands, LogoutWithoutACredentialStillSignsOut) {
  // 202 rather than 200, as any 2xx status counts as success.
  svc.reply("POST", "/app/auth/desktop/logout", 202, R"({"ok":true})");
  // No token, but an e-mail and a count left over, to show that logout clears these even when
  // there is no credential to send.
  set_slots(app.state, {std::nullopt, "left@x", 5});
  Answer a = app.call("desktop_auth_logout", {{"refreshToken", "r"}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, R"({"ok":true,"revoked":null})");
  auto reqs = svc.requests_to("/app/auth/desktop/logout");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_FALSE(reqs[0].header("Authorization").has_value());
  // The extra parentheses are needed: without them the preprocessor would split the macro's
  // arguments at the commas inside the braces.
  EXPECT_EQ(slots(app.state), (Slots{std::nullopt, std::nullopt, 0}));
}

TEST_F(SessionCommands, LogoutWithACredentialThatCannotBeAHeaderSendsNothing) {
  // A line break can't be part of a header value. Unlike a missing token, which logout tolerates,
  // this one makes the command fail before sending, and the session stays as it was.
  const Slots in{"bad\ntoken", "m@x", 2};
  set_slots(app.state, in);
  Answer a = app.call("desktop_auth_logout", {{"refreshToken", "r"}});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << a.text;
  EXPECT_TRUE(svc.requests().empty());
  EXPECT_EQ(slots(app.state), in);
}

// ---- failures change nothing ----------------------------------------------------------

TEST_F(SessionCommands, FailedStepsReportAndKeepTheSession) {
  // Longer than the 160 characters at which body_excerpt cuts, and with line breaks, to show that
  // these errors quote the body whole and unchanged.
  const std::string html = "<!DOCTYPE html>\n<html><body>\n  <h1>Bad gateway</h1>" + std::string(400, 'x') +
                           "\n</body></html>\n";
  struct Case {
    const char* command;
    int status;
    std::string body;
    std::string expected;
  };
  // A status outside 2xx, 304 included, gives the step's name, the status and the body in
  // brackets; a 2xx answer that doesn't fit the record gives one fixed text without the reader's
  // reason. In the UTF-8 row, the lone \xff and the cut-off sequence \xe2\x82 each become one
  // U+FFFD. The literals there are split because a "b" right after \xff would be read as a further
  // hex digit.
  const std::vector<Case> cases = {
      {"desktop_auth_logout", 401, R"({"ok":false,"error":"invalid_token"})",
       R"(Desktop auth logout failed: HTTP 401 ({"ok":false,"error":"invalid_token"}))"},
      {"desktop_auth_start", 500, "", "Desktop auth start failed: HTTP 500 ()"},
      {"desktop_auth_exchange", 502, html, "Desktop auth exchange failed: HTTP 502 (" + html + ")"},
      {"desktop_auth_refresh", 403, " expired \n", "Desktop auth refresh failed: HTTP 403 ( expired \n)"},
      // Bytes that are not UTF-8 arrive as U+FFFD, the rest as sent.
      {"desktop_auth_refresh", 400, "a\xff" "b\xe2\x82", "Desktop auth refresh failed: HTTP 400 (a\xEF\xBF\xBD" "b\xEF\xBF\xBD)"},
      {"desktop_auth_exchange", 304, "", "Desktop auth exchange failed: HTTP 304 ()"},
      // 2xx answers that are not the record.
      {"desktop_auth_start", 200, R"({"ok":true,"challenge_id":"c","state":"s"})",
       "Parse error: error decoding response body"},
      {"desktop_auth_start", 200, R"({"challenge_id":"c","state":"s","connect_url":"u"})",
       "Parse error: error decoding response body"},
      {"desktop_auth_exchange", 200, R"({"ok":true,"ACCESS_TOKEN":"a","refresh_token":"r"})",
       "Parse error: error decoding response body"},
      {"desktop_auth_exchange", 200, R"({"ok":true,"access_token":"a","refresh_token":"r","user":{"user_id":7}})",
       "Parse error: error decoding response body"},
      {"desktop_auth_refresh", 200, "<html>ok</html>", "Parse error: error decoding response body"},
      {"desktop_auth_refresh", 200, "", "Parse error: error decoding response body"},
      {"desktop_auth_logout", 200, R"({"revoked":true})", "Parse error: error decoding response body"},
  };
  const Slots in{"tok", "m@x", 4};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.status));
    // Set again for each row, so a row that wrongly changes the session doesn't make the later
    // ones fail too.
    set_slots(app.state, in);
    svc.reply("POST", "/app/auth/desktop/.*", c.status, c.body);
    json args = std::string(c.command) == "desktop_auth_start"      ? start_args()
                : std::string(c.command) == "desktop_auth_exchange" ? exchange_args()
                                                                    : json{{"refreshToken", "r"}};
    Answer a = app.call(c.command, args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, c.expected);
    EXPECT_EQ(slots(app.state), in);
  }

  // No service at all: the client's own description after "Network error: ".
  setenv("DESKTOP_BF_BASE_URL", "", 1);
  // The slots still hold `in` from the last table row, so they aren't set again here.
  for (const char* command : {"desktop_auth_refresh", "desktop_auth_logout"}) {
    Answer a = app.call(command, {{"refreshToken", "r"}});
    EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << a.text;
    EXPECT_EQ(slots(app.state), in);
  }
}

TEST_F(SessionCommands, ArgumentErrorsSendNothing) {
  struct Case {
    const char* command;
    json args;
    std::string expected;
  };
  // Two faults in one call: `code` is a number and `platform` is missing. Only `code` may be
  // reported, because it is checked first.
  json exchange_bad = exchange_args();
  exchange_bad["code"] = 5;
  exchange_bad.erase("platform");
  // Keys must match exactly: refresh_token doesn't stand in for refreshToken. A null password is
  // refused as well. Expected texts that end in a colon and a blank leave the reader's own wording
  // open.
  const std::vector<Case> cases = {
      {"desktop_auth_refresh", json::object(),
       "invalid args `refreshToken` for command `desktop_auth_refresh`: command desktop_auth_refresh missing "
       "required key refreshToken"},
      {"desktop_auth_logout", {{"refresh_token", "r"}},
       "invalid args `refreshToken` for command `desktop_auth_logout`: command desktop_auth_logout missing "
       "required key refreshToken"},
      {"save_session", {{"token", "t"}},
       "invalid args `user` for command `save_session`: command save_session missing required key user"},
      {"auth_login", {{"email", "a"}, {"password", nullptr}}, "invalid args `password` for command `auth_login`: "},
      // The first bad key in the table's order is the one named.
      {"desktop_auth_exchange", exchange_bad, "invalid args `code` for command `desktop_auth_exchange`: "},
  };
  const Slots in{"tok", "m@x", 1};
  set_slots(app.state, in);
  for (const auto& c : cases) {
    Answer a = app.call(c.command, c.args);
    EXPECT_FALSE(a.ok);
    // Compares only the start of the answer. substr shortens the count when the text is shorter
    // than expected, so a short answer fails the check instead of throwing.
    EXPECT_EQ(a.text.substr(0, c.expected.size()), c.expected) << a.text;
  }
  // No reply is scripted in this test, and this shows none was needed: arguments are checked
  // before any request is made.
  EXPECT_TRUE(svc.requests().empty());
  EXPECT_EQ(slots(app.state), in);
}

TEST_F(SessionCommands, SilentServiceIsCutOffByTheBounds) {
  // Keeps a copy of the process-wide bounds, to be put back once the calls are done.
  auto saved = service_timeouts();
  // Login has a bound of its own, so both are shortened. At 300 ms they run out well before the
  // 1200 ms answer.
  service_timeouts().sign_in = Millis(300);
  service_timeouts().login = Millis(300);
  // The late answer would be a valid success for both commands, with a token for login and a token
  // pair for exchange. If a bound failed to cut the call off, "late" would end up in the slots and
  // the last check would catch it.
  svc.on("POST", ".*", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    res.set_content(R"({"ok":true,"token":"late","access_token":"late","refresh_token":"r"})", "application/json");
  });
  const Slots in{"tok", "m@x", 1};
  set_slots(app.state, in);
  Answer login = app.call("auth_login", {{"email", "a@b.c"}, {"password", "p"}});
  Answer exchange = app.call("desktop_auth_exchange", exchange_args());
  // Restored before the checks, so the tests that follow get the usual bounds whether or not these
  // checks hold.
  service_timeouts() = saved;
  EXPECT_EQ(login.text.rfind("Network error: ", 0), 0u) << login.text;
  EXPECT_EQ(exchange.text.rfind("Network error: ", 0), 0u) << exchange.text;
  EXPECT_EQ(slots(app.state), in);
}

// ---- auth_login -----------------------------------------------------------------

TEST_F(SessionCommands, LoginTakesTheCredentialOrRefuses) {
  struct Case {
    int status;
    const char* body;
    std::optional<std::string> credential;  // nothing: refused
  };
  // `token` decides whenever its key is present: with null or 5 there, the login is refused and
  // api_key is not tried, so "k1" is used only when `token` is absent. The body must be one JSON
  // object with nothing after it. The status counts too: a 401 carrying a usable token is still
  // refused.
  const std::vector<Case> cases = {
      {200, R"({"token":"t1","api_key":"k1"})", "t1"},
      {200, R"({"api_key":"k1","ok":true})", "k1"},
      {201, R"({"token":""})", ""},
      {200, R"({"token":null,"api_key":"k1"})", std::nullopt},
      {200, R"({"token":5})", std::nullopt},
      {200, R"({"ok":true})", std::nullopt},
      {200, R"(["token","t1"])", std::nullopt},
      {200, "token=t1", std::nullopt},
      {200, R"({"token":"t1"} trailing)", std::nullopt},
      {401, R"({"token":"t1"})", std::nullopt},
      {403, "", std::nullopt},
      {500, R"({"error":"boom"})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    const Slots in{"before", "before@x", 2};
    set_slots(app.state, in);
    svc.reply("POST", "/app/login", c.status, c.body);
    Answer a = app.call("auth_login", {{"email", "me@x"}, {"password", "pw"}});
    if (c.credential) {
      ASSERT_TRUE(a.ok) << a.text;
      // The answer is the bare credential as a JSON string, so t1 comes back with its quotes.
      EXPECT_EQ(a.text, json(*c.credential).dump());
      // The stored e-mail is the one the caller typed, not something from the answer, and the
      // unread count stays at 2.
      EXPECT_EQ(slots(app.state), (Slots{*c.credential, "me@x", 2}));
    } else {
      EXPECT_FALSE(a.ok);
      // Each refusal gives this one text, so neither the status nor the service's own error
      // reaches the caller.
      EXPECT_EQ(a.text, kRefused);
      EXPECT_EQ(slots(app.state), in);
    }
  }
}

// ---- the session as every service command sees it ---------------------------------

namespace {
// A service command built like the file-store family: no token, no request.
Result probe_command(App& app) {
  // The token is read from the session at the time of the call, so the probe shows what the
  // previous session command left behind. Without a token the request fails here and nothing is
  // sent.
  auto r = signed_in_request(app.session_token(), "GET", "/desktop/vaultry/files");
  if (!r) return r.failure();
  // The body is dropped; the caller learns only success, as null, or the status.
  return is_success(r->status) ? Result::null() : Result::error(api_status_error(r->status));
}
}  // namespace

TEST_F(SessionCommands, SavedSessionIsWhatServiceCommandsSend) {
  svc.reply("GET", "/desktop/vaultry/files", 200, "{}");
  // The session commands and the probe share one dispatcher over the fixture's App, so the probe
  // reads the same slots the session commands write.
  auto table = session_commands();
  table.push_back(command<&probe_command>("probe", Kind::async));
  Dispatcher dispatcher(app.app, std::move(table));
  auto call = [&](const std::string& name, json args) {
    std::promise<std::pair<bool, std::string>> p;
    // An async command may answer after dispatch has returned, so the helper waits on this future.
    // A command that never answers would hang the test, and one that answers twice would make
    // set_value throw.
    auto f = p.get_future();
    dispatcher.dispatch(Call{name, std::move(args)}, [&p](bool ok, const std::string& t) { p.set_value({ok, t}); });
    return f.get();
  };

  // The three session commands are answered before dispatch returns.
  for (auto [name, args] : std::vector<std::pair<std::string, json>>{
           {"save_session", {{"token", "abc.DEF-123 x"}, {"user", ""}}},
           {"save_api_key", {{"apiKey", "k"}, {"email", "k@x"}}},
           {"clear_session", json::object()}}) {
    // Read right after dispatch without waiting, unlike in the helper above: a command that
    // answered later from another thread would leave it false.
    bool answered = false;
    dispatcher.dispatch(Call{name, args}, [&](bool ok, const std::string& t) { answered = ok && t == "null"; });
    EXPECT_TRUE(answered) << name;
  }

  // Created after the loop, so the lines written by those three calls are not captured. The loop
  // ended with clear_session, so this part begins signed out with a count of 0.
  LogCapture log;
  EXPECT_EQ(call("save_session", {{"token", "abc.DEF-123 x"}, {"user", ""}}).second, "null");
  EXPECT_EQ(slots(app.state), (Slots{"abc.DEF-123 x", "", 0})) << "an empty user is present";
  EXPECT_EQ(call("probe", json::object()).second, "null");
  EXPECT_EQ(svc.requests().back().header("Authorization"), "Bearer abc.DEF-123 x");

  // An empty credential is present too ("Bearer " arrives with its blank trimmed).
  EXPECT_EQ(call("save_api_key", {{"apiKey", ""}, {"email", "k@x"}}).second, "null");
  EXPECT_EQ(slots(app.state), (Slots{"", "k@x", 0}));
  EXPECT_EQ(call("probe", json::object()).second, "null");
  EXPECT_EQ(svc.requests().back().header("Authorization"), "Bearer");

  // The count is 0 up to this point; without a value here, its reset by clear_session would not be
  // visible.
  app.state.agent_unread.set(9);
  EXPECT_EQ(call("clear_session", json::object()).second, "null");
  EXPECT_EQ(slots(app.state), (Slots{std::nullopt, std::nullopt, 0}));
  // Forgets the earlier probes, so the empty list below speaks for the signed-out one alone.
  svc.clear_requests();
  auto after = call("probe", json::object());
  EXPECT_FALSE(after.first);
  EXPECT_EQ(after.second, "not_authenticated");
  EXPECT_TRUE(svc.requests().empty());

  // Comparing the whole text also proves what is not logged: save_session and the probe add no
  // line, and no credential appears in any.
  EXPECT_EQ(log.text(), "info|corvane_desktop|API key saved for k@x\ninfo|corvane_desktop|Session cleared\n");
}

TEST_F(SessionCommands, OnlyLoginAndTheSessionCommandsLog) {
  svc.reply("POST", "/app/login", 200, R"({"token":"t"})");
  svc.reply("POST", "/app/auth/desktop/start", 200, kStartAnswer);
  svc.reply("POST", "/app/auth/desktop/exchange", 200, kExchangeAnswer);
  svc.reply("POST", "/app/auth/desktop/refresh", 200, kRefreshAnswer);
  // Logout is made to fail, to show that a failed step writes no log line either.
  svc.reply("POST", "/app/auth/desktop/logout", 401, "no");
  LogCapture log;
  EXPECT_TRUE(app.call("desktop_auth_start", start_args()).ok);
  EXPECT_TRUE(app.call("desktop_auth_exchange", exchange_args()).ok);
  EXPECT_TRUE(app.call("desktop_auth_refresh", {{"refreshToken", "r"}}).ok);
  EXPECT_FALSE(app.call("desktop_auth_logout", {{"refreshToken", "r"}}).ok);
  // Checked before login runs, so a stray line can be blamed on the four desktop commands.
  EXPECT_EQ(log.text(), "");
  EXPECT_TRUE(app.call("auth_login", {{"email", "me@x"}, {"password", "secret-pw"}}).ok);
  // The line names the e-mail but not the password, and the exact comparison keeps it that way.
  EXPECT_EQ(log.text(), "info|corvane_desktop|Login successful for me@x\n");
}

// ---- the records ------------------------------------------------------------------

namespace {
// Reads `body` as R and writes it back; "fail: <reader's text>" when refused.
template <class R>
std::string round_trip(const std::string& body) {
  // Writing the record back makes each field visible in one text, including optional ones that
  // were absent and now read null.
  auto r = read_text<R>(body);
  return r ? to_json_text(*r) : "fail: " + r.error();
}
}  // namespace

TEST(SessionRecords, ReadAndWrittenBackWhole) {
  struct Case {
    // A pointer to one instance of round_trip, which lets a single table mix rows for four record
    // types.
    std::string (*read)(const std::string&);
    std::string body;
    std::string expected;  // the written record, or "fail" (a prefix of the failure)
  };
  using Start = DesktopAuthStartResponse;
  using Exchange = DesktopAuthExchangeResponse;
  using Refresh = DesktopAuthRefreshResponse;
  using Logout = DesktopAuthLogoutResponse;
  const std::string exchange_nulls =
      R"({"ok":true,"access_token":"a","refresh_token":"r","token_type":null,"expires_at":null,"refresh_expires_at":null,"user":null})";
  // The array form needs an element for each field, optional ones too: Start has five, so four or
  // six are refused, and Logout needs two. A nested user may be an array as well: ["e@x","u"]
  // fills email, then user_id. Names are case-sensitive, so Access_Token is an unknown key and
  // access_token is missing. Where access_token comes first as null and then as "a", the repeat is
  // what gets reported, not the null.
  const std::vector<Case> cases = {
      {round_trip<Exchange>, R"({"ok":true,"access_token":"a","refresh_token":"r"})", exchange_nulls},
      {round_trip<Exchange>, R"({"ok":true,"access_token":"a","refresh_token":"r","user":null})", exchange_nulls},
      {round_trip<Exchange>, R"({"ok":true,"access_token":"a","refresh_token":"r","user":{}})",
       R"({"ok":true,"access_token":"a","refresh_token":"r","token_type":null,"expires_at":null,"refresh_expires_at":null,"user":{"email":null,"user_id":null}})"},
      {round_trip<Exchange>, R"({"ok":true,"access_token":"a","refresh_token":"r","user":["e@x","u"]})",
       R"({"ok":true,"access_token":"a","refresh_token":"r","token_type":null,"expires_at":null,"refresh_expires_at":null,"user":{"email":"e@x","user_id":"u"}})"},
      {round_trip<Exchange>, R"({"ok":true,"access_token":"a","refresh_token":"r","user":5})",
       "fail: invalid type: integer `5`, expected struct DesktopAuthUser"},
      {round_trip<Exchange>, R"({"ok":true,"Access_Token":"a","refresh_token":"r"})", "fail: missing field `access_token`"},
      {round_trip<Exchange>, R"({"ok":true,"access_token":null,"access_token":"a","refresh_token":"r"})",
       "fail: duplicate field `access_token`"},
      {round_trip<Exchange>, R"({"ok":true,"x":1,"x":2,"access_token":"a","refresh_token":"r"})", exchange_nulls},
      {round_trip<Exchange>, R"({"ok":true,"access_token":"a","refresh_token":"r","expires_at":1700000000})", "fail"},
      {round_trip<Exchange>, R"({"ok":"true","access_token":"a","refresh_token":"r"})", "fail"},
      {round_trip<Start>, R"({"ok":true,"challenge_id":null,"state":"s","connect_url":"u"})", "fail"},
      {round_trip<Start>, R"({"challenge_id":"c","state":"s","connect_url":"u","expires_at":"e"})",
       "fail: missing field `ok`"},
      {round_trip<Start>, R"( ["ok" , "c", "s", "u", null] )", "fail"},  // a string is not a boolean
      {round_trip<Start>, "\r\n\t [false, \"\", \"\", \"\", \"e\"] \n",
       R"({"ok":false,"challenge_id":"","state":"","connect_url":"","expires_at":"e"})"},
      {round_trip<Start>, R"([true,"c","s","u"])",
       "fail: invalid length 4, expected struct DesktopAuthStartResponse with 5 elements"},
      {round_trip<Start>, R"([true,"c","s","u",null,null])", "fail"},
      {round_trip<Start>, R"({"connect_url":"u","state":"s","ok":true,"challenge_id":"c","extra":{"a":[1]}} x)", "fail"},
      {round_trip<Start>, R"({"connect_url":"u","state":"s","ok":true,"challenge_id":"c","extra":{"a":[1]}})",
       R"({"ok":true,"challenge_id":"c","state":"s","connect_url":"u","expires_at":null})"},
      {round_trip<Refresh>, R"([true,"a","r","Bearer","e","re"])",
       R"({"ok":true,"access_token":"a","refresh_token":"r","token_type":"Bearer","expires_at":"e","refresh_expires_at":"re"})"},
      {round_trip<Refresh>, R"([true,"a","r","Bearer","e","re",null])", "fail"},
      {round_trip<Refresh>, R"({"ok":true,"access_token":"a","refresh_token":"r","refresh_expires_at":2})", "fail"},
      {round_trip<Logout>, R"({"ok":true})", R"({"ok":true,"revoked":null})"},
      {round_trip<Logout>, R"({"revoked":true})", "fail: missing field `ok`"},
      {round_trip<Logout>, R"([false,true])", R"({"ok":false,"revoked":true})"},
      {round_trip<Logout>, R"([false])", "fail: invalid length 1, expected struct DesktopAuthLogoutResponse with 2 elements"},
      {round_trip<Logout>, "null", "fail"},
      {round_trip<Logout>, "", "fail"},
  };
  for (const auto& c : cases) {
    std::string got = c.read(c.body);
    // A row with just "fail" accepts any reason, while a longer one fixes how the message starts.
    // A written record begins with a brace, so it can't pass for a failure.
    if (c.expected.rfind("fail", 0) == 0) EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << c.body << " -> " << got;
    else EXPECT_EQ(got, c.expected) << c.body;
  }
}
