// Name matching, the argument reader and the one-answer rule of the dispatcher.
#include <gtest/gtest.h>

#include <atomic>

#include "test_app.h"
#include "workspace/passthrough.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Every argument type the table uses, read by one command each.
Result echo_string(App&, std::string v) { return Result::of(v); }
// A missing member and an explicit null both arrive as an empty optional, so both come back as
// null.
Result echo_opt_string(App&, std::optional<std::string> v) { return Result::of(v); }
Result echo_u32(App&, std::uint32_t v) { return Result::of(v); }
Result echo_opt_u32(App&, std::optional<std::uint32_t> v) { return Result::of(v); }
Result echo_opt_bool(App&, std::optional<bool> v) { return Result::of(v); }
Result echo_strings(App&, std::vector<std::string> v) { return Result::of(v); }
Result echo_opt_strings(App&, std::optional<std::vector<std::string>> v) { return Result::of(v); }
// Takes null as a real value but still requires the key, unlike the optional form below, which
// accepts a missing key.
Result echo_any(App&, json v) { return Result::of(v); }
Result echo_opt_any(App&, std::optional<json> v) { return Result::of(v); }
// A record can be given as an object or as an array in member order: ["/p",true] comes back as
// path "/p" and recursive true.
Result echo_record(App&, WatchFolderRequest v) { return Result::of(v); }
// Ignores its values, since the tests that call it look only at which argument is reported as
// wrong.
Result two(App&, std::string a, std::uint32_t b) { return Result::null(); }

// Atomic because the throwing command is asynchronous and may run on another thread than the one
// reading the count.
std::atomic<int> throwing_runs{0};
Result throws(App&) {
  ++throwing_runs;
  throw std::runtime_error("boom");
}

// The names in braces are the payload keys, matched by position to the parameters after App&. Both
// kinds appear, so the argument reader is exercised for synchronous and asynchronous commands
// alike.
std::vector<Command> test_table() {
  return {
      command<&echo_string>("t_string", Kind::sync, {"v"}),
      command<&echo_opt_string>("t_opt_string", Kind::sync, {"v"}),
      command<&echo_u32>("t_u32", Kind::sync, {"v"}),
      command<&echo_opt_u32>("t_opt_u32", Kind::sync, {"v"}),
      command<&echo_opt_bool>("t_opt_bool", Kind::sync, {"v"}),
      command<&echo_strings>("t_strings", Kind::sync, {"v"}),
      command<&echo_opt_strings>("t_opt_strings", Kind::sync, {"v"}),
      command<&echo_any>("t_any", Kind::sync, {"v"}),
      command<&echo_opt_any>("t_opt_any", Kind::sync, {"v"}),
      command<&echo_record>("t_record", Kind::async, {"v"}),
      command<&two>("t_two", Kind::async, {"a", "b"}),
      command<&throws>("t_throws", Kind::async),
  };
}

// Members are initialized in the order declared, so state, shell and runtime must stay above app,
// and app above dispatcher, which are built from them.
struct Harness {
  AppState state;
  ShellDouble shell;
  Runtime runtime{4};
  App app{state, shell, runtime};
  Dispatcher dispatcher{app, test_table()};

  // Turns the callback style of dispatch into a plain return value and checks that the callback
  // ran exactly once. The promise and counter are shared pointers, so each copy of the callback
  // keeps them alive on its own.
  Answer call(const std::string& name, json payload, bool bytes = false) {
    auto p = std::make_shared<std::promise<Answer>>();
    auto count = std::make_shared<std::atomic<int>>(0);
    auto f = p->get_future();
    Call c{name, std::move(payload), bytes};
    // False means the name is not in the table. That case returns at once with handled false,
    // because no callback will fulfil the promise.
    if (!dispatcher.dispatch(std::move(c), [p, count](bool ok, const std::string& t) {
          // Only the first answer sets the promise, since a second set_value would throw. Later
          // answers still raise the count and so fail the check below.
          if (count->fetch_add(1) == 0) p->set_value({true, ok, t});
        }))
      return {false, false, command_not_found(name)};
    f.wait_for(std::chrono::seconds(10));
    // Draining comes before the count is read, so that a second answer from work still in the
    // runtime is not missed.
    runtime.drain();
    EXPECT_EQ(count->load(), 1) << name << " must be answered exactly once";
    return f.get();
  }
};

// Not valid JSON, so it cannot be confused with the text of a real value.
constexpr const char* kAbsent = "<absent>";

struct ArgCase {
  const char* command;
  const char* value;     // JSON text of the member, or kAbsent
  const char* expected;  // JSON result, or the start of the error detail when starting with "!"
};

}  // namespace

TEST(Dispatcher, ArgumentTypesTable) {
  // The integer rows sit on the edges of the range: 4294967295 is the largest u32 and passes, and
  // one more is an invalid value. 3.5 and "7" are invalid types instead, so nothing is rounded or
  // converted from text.
  const std::vector<ArgCase> cases = {
      {"t_string", R"("x")", R"("x")"},
      {"t_string", R"("")", R"("")"},
      {"t_string", kAbsent, "!command t_string missing required key v"},
      {"t_string", "null", "!invalid type: null, expected a string"},
      {"t_string", "5", "!invalid type: integer `5`, expected a string"},
      {"t_opt_string", R"("x")", R"("x")"},
      {"t_opt_string", kAbsent, "null"},
      {"t_opt_string", "null", "null"},
      {"t_opt_string", "true", "!invalid type: boolean `true`"},
      {"t_u32", "0", "0"},
      {"t_u32", "4294967295", "4294967295"},
      {"t_u32", "4294967296", "!invalid value: integer `4294967296`, expected u32"},
      {"t_u32", "-1", "!invalid value: integer `-1`, expected u32"},
      {"t_u32", "3.5", "!invalid type: floating point `3.5`, expected u32"},
      {"t_u32", "null", "!invalid type: null, expected u32"},
      {"t_u32", R"("7")", "!invalid type: string \"7\", expected u32"},
      {"t_u32", kAbsent, "!command t_u32 missing required key v"},
      {"t_opt_u32", "50", "50"},
      {"t_opt_u32", kAbsent, "null"},
      {"t_opt_u32", "null", "null"},
      {"t_opt_u32", "-1", "!invalid value: integer `-1`"},
      {"t_opt_bool", "false", "false"},
      {"t_opt_bool", kAbsent, "null"},
      {"t_opt_bool", "0", "!invalid type: integer `0`, expected a boolean"},
      {"t_strings", R"(["a","b"])", R"(["a","b"])"},
      {"t_strings", "[]", "[]"},
      {"t_strings", kAbsent, "!command t_strings missing required key v"},
      {"t_strings", "null", "!invalid type: null, expected a sequence"},
      {"t_strings", R"(["a",1])", "!invalid type: integer `1`, expected a string"},
      {"t_opt_strings", kAbsent, "null"},
      {"t_opt_strings", "null", "null"},
      {"t_opt_strings", R"("a")", "!invalid type: string \"a\", expected a sequence"},
      {"t_any", "null", "null"},
      {"t_any", R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
      {"t_any", kAbsent, "!command t_any missing required key v"},
      {"t_opt_any", kAbsent, "null"},
      {"t_opt_any", "[1]", "[1]"},
      {"t_record", R"({"path":"/p","recursive":false})", R"({"path":"/p","recursive":false})"},
      {"t_record", R"(["/p",true])", R"({"path":"/p","recursive":true})"},
      {"t_record", kAbsent, "!command t_record missing required key v"},
      {"t_record", "null", "!invalid type: null, expected struct WatchFolderRequest"},
      {"t_record", R"({"path":"/p"})", "!missing field `recursive`"},
  };
  Harness h;
  for (const auto& c : cases) {
    json payload = json::object();
    // Leaving the member out is different from setting it to null, and t_any and t_string give
    // different answers for the two. The std::string makes this a comparison of text, not of
    // pointers.
    if (std::string(c.value) != kAbsent) payload["v"] = json::parse(c.value);
    // Present in every case to show that members the command does not name are ignored.
    payload["unused"] = "ignored";
    Answer a = h.call(c.command, payload);
    std::string where = std::string(c.command) + " with " + c.value;
    // No JSON text starts with "!", so the mark can safely separate errors from results. It is
    // skipped below with expected + 1.
    if (c.expected[0] != '!') {
      EXPECT_TRUE(a.ok) << where << ": " << a.text;
      EXPECT_EQ(a.text, c.expected) << where;
    } else {
      EXPECT_FALSE(a.ok) << where;
      std::string prefix = std::string("invalid args `v` for command `") + c.command + "`: " + (c.expected + 1);
      // A prefix match lets a row stop early: the boolean given to t_opt_string is checked only up
      // to `true`, without what was expected in its place.
      EXPECT_EQ(a.text.rfind(prefix, 0), 0u) << where << " gave: " << a.text;
    }
  }
}

TEST(Dispatcher, FirstWrongArgumentInTableOrderIsReported) {
  Harness h;
  // Both arguments are wrong here, a missing and b negative, but only a is named because it comes
  // first in the table.
  auto both = h.call("t_two", json::object({{"b", -1}}));
  EXPECT_EQ(both.text, "invalid args `a` for command `t_two`: command t_two missing required key a");
  auto second = h.call("t_two", json::object({{"a", "x"}, {"b", 3.5}}));
  EXPECT_EQ(second.text.rfind("invalid args `b` for command `t_two`", 0), 0u);
  // A payload that is not an object has no members.
  auto not_object = h.call("t_two", json::array({"x", 1}));
  // The array holds a usable value for each parameter, yet it is not read by position. That form
  // works for a record argument, not for the payload itself.
  EXPECT_EQ(not_object.text, "invalid args `a` for command `t_two`: command t_two missing required key a");
  // The flag, not the content, marks a bytes payload, and it changes the wording of the
  // missing-key message.
  auto bytes = h.call("t_two", json(), true);
  EXPECT_EQ(bytes.text,
            "invalid args `a` for command `t_two`: command t_two expected a value for key a but the IPC call "
            "used a bytes payload");
}

TEST(Dispatcher, ThrowingBodyEndsOnlyItsOwnCall) {
  Harness h;
  auto a = h.call("t_throws", json::object());
  EXPECT_FALSE(a.ok);
  // The body ran once, so the failure came from the exception and the call was not tried again.
  EXPECT_EQ(throwing_runs.load(), 1);
  // Uses the same harness on purpose: the dispatcher must still serve calls after a body has
  // thrown.
  auto b = h.call("t_string", json::object({{"v", "still here"}}));
  EXPECT_TRUE(b.ok);
}

TEST(Dispatcher, WholeNameMatchingOnTheRealTable) {
  TestApp app;
  // Covers a change of case, a trailing space, a cut-off name and an empty one, so neither prefix
  // nor case-insensitive matching would pass.
  for (const char* name : {"Get_app_info", "get_app_info ", "get_app_inf", "", "quick_chat_cance", "QUICK_CHAT_CANCEL"}) {
    Answer a = app.call(name);
    EXPECT_FALSE(a.handled) << name;
    EXPECT_EQ(a.text, std::string("Command ") + name + " not found");
  }
  // Keys are matched exactly as the table spells them.
  Answer snake = app.call("quick_chat_cancel", json::object({{"request_id", "r1"}}));
  // The key must be requestId; the snake_case spelling counts as absent and is not mentioned in
  // the error.
  EXPECT_EQ(snake.text,
            "invalid args `requestId` for command `quick_chat_cancel`: command quick_chat_cancel missing required "
            "key requestId");
}

// Every command of the real table whose argument is a record: a member of
// the wrong type is named in the argument error, in both the object and the
// array form.
TEST(Dispatcher, RecordArgumentErrorsNameTheMember) {
  TestApp app;
  struct Case {
    std::string command, key;
    json value;
    std::string detail;
  };
  // A braced pair such as {"a", false} becomes a two-element array here, because its elements are
  // not themselves key and value pairs. In the array form of export_tasks it stands third, the
  // place of statuses, and indexes count from zero, so false is reported at `statuses[1]`.
  std::vector<Case> cases = {
      {"watch_folder", "req", {{"path", "/x"}, {"recursive", "yes"}},
       "invalid type: string \"yes\", expected a boolean at `recursive`"},
      {"watch_folder", "req", json::array({7, true}), "invalid type: integer `7`, expected a string at `path`"},
      {"export_tasks", "args", {{"format", "csv"}, {"destPath", "/x"}, {"statuses", "todo"}},
       "invalid type: string \"todo\", expected a sequence at `statuses`"},
      {"export_tasks", "args", {{"format", "csv"}, {"destPath", "/x"}, {"unassigned", 1}},
       "invalid type: integer `1`, expected a boolean at `unassigned`"},
      {"export_tasks", "args", json::array({"csv", "/x", {"a", false}}),
       "invalid type: boolean `false`, expected a string at `statuses[1]`"},
      {"submit_to_inbox", "payload", {{"payload", 1}, {"tags", {"a", 2}}},
       "invalid type: integer `2`, expected a string at `tags[1]`"},
      {"macos_send_notification", "extra", {{"id", 5}}, "invalid type: integer `5`, expected a string at `id`"},
  };
  // Adds two rows per family, so a newly registered one is covered without editing this test. In
  // the array form method comes first, which is why the null is reported there.
  for (const auto& family : passthrough_families()) {
    std::string name(family.command);
    cases.push_back({name, "args", {{"method", "GET"}, {"path", 7}}, "invalid type: integer `7`, expected a string at `path`"});
    cases.push_back({name, "args", json::array({nullptr, "/x"}), "invalid type: null, expected a string at `method`"});
  }
  for (const auto& c : cases) {
    json payload = {{c.key, c.value}};
    // Supplies the other argument, so that extra is the only one at fault.
    if (c.command == "macos_send_notification") payload["title"] = "t";
    EXPECT_EQ(app.call(c.command, payload).text,
              "invalid args `" + c.key + "` for command `" + c.command + "`: " + c.detail)
        << c.value.dump();
  }
}

TEST(Dispatcher, CancelCommandsInsertIntoTheirOwnSet) {
  TestApp app;
  EXPECT_EQ(app.call("quick_chat_cancel", json::object({{"requestId", "q"}})).text, "null");
  EXPECT_EQ(app.call("tasks_stream_cancel", json::object({{"requestId", "t"}})).text, "null");
  EXPECT_EQ(app.call("gleanwire_stream_cancel", json::object({{"requestId", "g"}})).text, "null");
  // Cancelling the same id again must also succeed; the set below still holds a single "g".
  EXPECT_EQ(app.call("gleanwire_stream_cancel", json::object({{"requestId", "g"}})).text, "null");
  // Whole sets are compared, so an id that landed in another stream's set would fail here as well.
  EXPECT_EQ(app.state.quick_chat_cancels->get(), std::set<std::string>{"q"});
  EXPECT_EQ(app.state.tasks_stream_cancels->get(), std::set<std::string>{"t"});
  EXPECT_EQ(app.state.gleanwire_stream_cancels->get(), std::set<std::string>{"g"});
  // Taking an id removes it: the first call finds "t" and returns true, the second finds nothing
  // and returns false.
  EXPECT_TRUE(take_id(*app.state.tasks_stream_cancels, "t"));
  EXPECT_FALSE(take_id(*app.state.tasks_stream_cancels, "t"));
}
