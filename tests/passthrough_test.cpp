// The fourteen pass-through commands: allow-lists and methods per family,
// the order of the checks, parent-directory refusals, and the response
// whatever the status.
#include <gtest/gtest.h>

#include "stream_helpers.h"
#include "workspace/passthrough.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// What one pass-through command should let through and what it should refuse. The tests below walk
// over a list of these, so a new family needs an entry here and no test of its own.
struct Family {
  std::string command;
  // Appears in the refusal text, as in "Refusing to proxy non-tasks path". It can differ from the
  // command name: runbook_templates_request has "runbook-templates".
  std::string word;
  std::vector<std::string> methods;
  // Must not be empty: the method test takes the first entry as a path that passes the path
  // checks.
  std::vector<std::string> admitted;
  std::vector<std::string> refused;
};

// PATCH is missing here, so these families must refuse it. Quick chat fits neither list, having
// PATCH but no PUT, and spells out its own.
const std::vector<std::string> kCrud = {"GET", "POST", "PUT", "DELETE"};
const std::vector<std::string> kCrudPatch = {"GET", "POST", "PUT", "PATCH", "DELETE"};

// A family with one prefix entry: the root as it stands, with segments or a
// query; refused with anything else after the root, in another case, or
// without its leading "/".
Family prefix_family(std::string command, std::string word, std::string root, std::vector<std::string> methods,
                     std::vector<std::string> also_refused = {}) {
  std::string upper = root;
  // Index 5 is the first letter after "/app/", so "/app/tasks" becomes "/app/Tasks". The root
  // therefore has to start with "/app/" and go on after it.
  upper[5] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[5])));
  // The near misses: a longer word, a fragment, an escaped slash (which does not count as the
  // start of a segment), another case, no leading slash, a leading blank, and no path at all.
  std::vector<std::string> refused = {root + "x", root + "#x", root + "%2F1", upper, root.substr(1), " " + root, ""};
  refused.insert(refused.end(), also_refused.begin(), also_refused.end());
  // The bare root comes first, so it is the path on which the methods are tried.
  return {std::move(command), std::move(word), std::move(methods),
          {root, root + "/12/members", root + "?cursor=x", root + "/", root + "?"}, refused};
}

// Adds to a copy of the family. The new paths go to the end, which keeps the bare root in front.
Family with_paths(Family f, std::vector<std::string> admitted, std::vector<std::string> refused) {
  f.admitted.insert(f.admitted.end(), admitted.begin(), admitted.end());
  f.refused.insert(f.refused.end(), refused.begin(), refused.end());
  return f;
}

// The order must be that of passthrough_families(), since the two are compared index by index.
// Neighbours with similar names are listed as refused for one another, such as runbooks and
// runbook-templates. The paths added to stash and quick chat match exactly, without segments or a
// query. In the last family "/app/computer/close" admits one query, "pause=1", and nothing around
// it.
std::vector<Family> families() {
  return {
      prefix_family("projects_request", "projects", "/app/projects", kCrud, {"/app/tasks", "/app/project-templates"}),
      prefix_family("tasks_request", "tasks", "/app/tasks", kCrud, {"/app/projects", "/app/task"}),
      prefix_family("pages_request", "pages", "/app/pages", kCrud),
      with_paths(prefix_family("stash_request", "stash", "/app/stash", kCrudPatch), {"/app/me/public-profile"},
                 {"/app/me", "/app/me/public-profile/x", "/app/me/public-profile?x=1", "/app/me/other"}),
      prefix_family("runbooks_request", "runbooks", "/app/runbooks", kCrud, {"/app/runbook-templates"}),
      prefix_family("runbook_templates_request", "runbook-templates", "/app/runbook-templates", kCrud,
                    {"/app/runbooks"}),
      prefix_family("project_templates_request", "project-templates", "/app/project-templates", kCrud,
                    {"/app/projects"}),
      prefix_family("mailboxes_request", "mailboxes", "/app/mailboxes", kCrud),
      prefix_family("gleanwire_request", "gleanwire", "/app/gleanwire", kCrud),
      prefix_family("phone_request", "phone", "/app/phone", kCrud),
      prefix_family("mcp_servers_request", "mcp-servers", "/app/mcp-servers", kCrudPatch),
      with_paths(prefix_family("quick_chat_request", "quick-chat", "/app/quick-chat", {"GET", "POST", "PATCH", "DELETE"}),
                 {"/app/billing/checkout-session"},
                 {"/app/billing", "/app/billing/checkout-session/x", "/app/billing/checkout-session?x=1",
                  "/app/billing/checkout-sessions", "/app/billing/portal", "/app/billing/checkout-session/../x"}),
      {"theme_request",
       "theme",
       kCrud,
       {"/app/settings/theme", "/app/settings/theme?x=1", "/app/theme/presets", "/app/theme/presets?a=b",
        "/app/settings/advanced", "/app/settings/advanced?x=1", "/app/notification-emails",
        "/app/notification-emails/5", "/app/notification-emails?page=2"},
       {"/app/settings/advanced/x", "/app/theme/presets/x", "/app/settings/theme/", "/app/settings",
        "/app/settings/themex", "/app/notification-emailsx", "/app/theme"}},
      {"desktop_takeover_request",
       "desktop-takeover",
       {"GET", "POST"},
       {"/app/desktop/takeover", "/app/desktop/takeover?session=1", "/app/desktop/takeover/done",
        "/app/computer/session", "/app/computer/close", "/app/computer/close?pause=1", "/app/computer/status",
        "/app/computer/keepalive"},
       {"/app/computer/close?pause=2", "/app/computer/close?pause=1&x=1", "/app/computer/keepalive?x", "/app/computer/status?x=1", "/app/desktop/takeover/other",
        "/app/desktop/takeover/done?x", "/app/computer", "/app/computer/session/1", "/app/desktop/takeover/"}},
  };
}

std::string lower(std::string s) {
  // Changes ASCII letters, which is enough for the method names used here. The cast matters
  // because std::tolower is undefined for negative values other than EOF, and char may be signed.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The record sits under the single key "args" and has no body member.
json call_args(const std::string& method, const std::string& path) {
  return {{"args", {{"method", method}, {"path", path}}}};
}

// Answers every request with what it received, the target exactly as sent.
void echo_everything(fake::FakeService& svc) {
  // OPTIONS is answered too although no family admits it, so the refusal has to come from the
  // command and not from a service that lacks the route.
  for (const char* m : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
    svc.on(m, ".*", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(json{{"method", req.method}, {"target", req.target}, {"body", req.body}}.dump(),
                      "application/json");
    });
  }
}

}  // namespace

class PassThrough : public ServiceTest {
 protected:
  void SetUp() override {
    // The base fixture goes first, then the catch-all handlers are added. Tests that later give a
    // path its own reply rely on that reply winning over the ".*" pattern.
    ServiceTest::SetUp();
    echo_everything(svc);
  }
};

TEST_F(PassThrough, EveryCommandIsInTheTableAsynchronous) {
  const auto list = families();
  // Has to stop the test when the sizes differ, because the loop after it uses one index for both
  // lists.
  ASSERT_EQ(list.size(), passthrough_families().size());
  for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(passthrough_families()[i].command, list[i].command);
  // Counts the table entries that carry a family's name. A command missing from the table makes
  // the total too small, and one listed twice makes it too large.
  std::size_t found = 0;
  for (const Command& c : app.dispatcher.table()) {
    for (const auto& f : list) {
      if (c.name == f.command) {
        ++found;
        EXPECT_EQ(c.kind, Kind::async) << c.name;
      }
    }
  }
  EXPECT_EQ(found, list.size());
}

TEST_F(PassThrough, AllowListsPerFamily) {
  for (const auto& f : families()) {
    SCOPED_TRACE(f.command);
    for (const auto& path : f.admitted) {
      // GET is among the methods of all the families, so the path alone decides the outcome here.
      Answer a = app.call(f.command, call_args("GET", path));
      ASSERT_TRUE(a.ok) << path << ": " << a.text;
      json r = json::parse(a.text);
      EXPECT_EQ(r["status"], 200);
      EXPECT_EQ(r["json"]["target"], path) << "sent unchanged";
    }
    // Drops the requests of the admitted paths, so the check for an empty list after the loop
    // covers the refused ones.
    svc.clear_requests();
    for (const auto& path : f.refused) {
      Answer a = app.call(f.command, call_args("GET", path));
      EXPECT_FALSE(a.ok) << path;
      EXPECT_EQ(a.text, "Refusing to proxy non-" + f.word + " path") << path;
    }
    EXPECT_TRUE(svc.requests().empty());
  }
}

TEST_F(PassThrough, MethodsPerFamily) {
  for (const auto& f : families()) {
    SCOPED_TRACE(f.command);
    const std::string path = f.admitted.front();
    for (std::string m : {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD", "OPTIONS", "TRACE"}) {
      bool allowed = std::find(f.methods.begin(), f.methods.end(), m) != f.methods.end();
      // Three spellings of a method, for example "GET", "get" and "Get". All must reach the
      // service in capitals, and a refusal names the method in capitals as well.
      for (const std::string& given : {m, lower(m), m.substr(0, 1) + lower(m.substr(1))}) {
        Answer a = app.call(f.command, call_args(given, path));
        if (allowed) {
          ASSERT_TRUE(a.ok) << given << ": " << a.text;
          EXPECT_EQ(json::parse(a.text)["json"]["method"], m) << given;
        } else {
          EXPECT_EQ(a.text, "Unsupported method: " + m) << given;
        }
      }
    }
  }
  // Upper-casing is Unicode's full mapping.
  EXPECT_EQ(app.call("tasks_request", call_args("", "/app/tasks")).text, "Unsupported method: ");
  // The literal is split before "e" because a hex escape takes in all the hex digits that follow
  // it: "\x9Fe" would be read as one escape. The sharp s grows to two letters, so mapping byte by
  // byte would not do.
  EXPECT_EQ(app.call("tasks_request", call_args("stra\xC3\x9F" "e", "/app/tasks")).text, "Unsupported method: STRASSE");
  EXPECT_EQ(app.call("tasks_request", call_args("g\xC3\xA9t", "/app/tasks")).text, "Unsupported method: G\xC3\x89T");
  Answer long_s = app.call("tasks_request", call_args("po\xC5\xBFt", "/app/tasks"));  // "ſ" upper-cases to "S"
  // The service must receive POST: the allowed list is searched after upper-casing, so "poſt"
  // passes and is sent in its mapped form.
  ASSERT_TRUE(long_s.ok) << long_s.text;
  EXPECT_EQ(json::parse(long_s.text)["json"]["method"], "POST");
}

// The order is token, allow-list, parent segments, method. Where several things are wrong with a
// call, the error tells which check came first.
TEST_F(PassThrough, ChecksRunInOrderAndRefusalsSendNothing) {
  struct Case {
    std::string command;
    bool signed_in;
    std::string method;
    std::string path;
    std::string error;
  };
  const std::string parent = "Refusing to proxy path with parent-directory segments";
  // The first call is wrong in all respects and reports the missing token. HEAD on "/app/tasks"
  // through the projects command reports the path, not the method. "/app/../app/projects" fails
  // the allow-list, which looks at the path as written and does not resolve it. HEAD on
  // "/app/projects/../tasks" has an admitted prefix, so the parent check answers before the method
  // is looked at.
  const std::vector<Case> cases = {
      {"tasks_request", false, "HEAD", "/elsewhere/../x", "not_authenticated"},
      {"desktop_takeover_request", false, "GET", "/app/computer/status", "not_authenticated"},
      {"projects_request", true, "HEAD", "/app/tasks", "Refusing to proxy non-projects path"},
      {"projects_request", true, "GET", "/app/../app/projects", "Refusing to proxy non-projects path"},
      {"projects_request", true, "HEAD", "/app/projects/../tasks", parent},
      {"quick_chat_request", true, "PUT", "/app/quick-chat/1", "Unsupported method: PUT"},
  };
  for (const auto& c : cases) {
    // Set for every case, because the app and its token are shared by the whole loop.
    app.state.auth_token.set(c.signed_in ? std::optional<std::string>("tok") : std::nullopt);
    EXPECT_EQ(app.call(c.command, call_args(c.method, c.path)).text, c.error) << c.command << " " << c.path;
  }
  EXPECT_TRUE(svc.requests().empty());
}

TEST_F(PassThrough, PathsThatCouldReachAParentAreRefused) {
  // All of these start with the admitted root, so the allow-list alone would pass them. A parent
  // segment is found plain or escaped, between slashes or backslashes, with a tab or line feed
  // inside, and in a query that has "/..". Decoding is repeated: "%252e" becomes "%2e" and then
  // ".". The last path would end as a single dot, which is admitted when escaped once, but escapes
  // nested that deep are refused in themselves.
  const std::vector<std::string> refused = {
      "/app/tasks/a/../b",
      "/app/tasks?next=/..",
      "/app/tasks/..",
      "/app/tasks/%2E%2E",
      "/app/tasks/%2e%2e/x",
      "/app/tasks/.%2e/x",
      "/app/tasks/%2E./x",
      "/app/tasks/%2e%2E",
      "/app/tasks/a\\..\\b",
      "/app/tasks/...",
      "/app/tasks/.\t./x",
      "/app/tasks/.\n./x",
      "/app/tasks/x/..%2fadmin",
      // Escaped separators and escapes of escapes, for a service that decodes
      // before it resolves segments.
      "/app/tasks/%2e%2E%2fadmin",
      "/app/tasks/.%2E%5Cadmin",
      "/app/tasks/%252e%252e/admin",
      "/app/tasks/x%2F%2E%2e%2Fadmin",
      "/app/tasks/" + std::string("%25252525252525252525") + "2e",
  };
  for (const auto& path : refused) {
    EXPECT_EQ(app.call("tasks_request", call_args("GET", path)).text,
              "Refusing to proxy path with parent-directory segments")
        << path;
  }
  EXPECT_TRUE(svc.requests().empty());

  // Dots alone are no reason to refuse. Two dots inside a longer name, a single dot as a segment,
  // and escaped dots in a query without a slash before them all pass. So does an escaped slash, as
  // long as no parent segment appears once it is decoded.
  const std::vector<std::string> admitted = {
      "/app/tasks/a..b", "/app/tasks/./x", "/app/tasks/%2e/x", "/app/tasks/x...", "/app/tasks/%2E",
      "/app/tasks/x%2Fy", "/app/tasks?q=.%2E", "/app/tasks?q=%2e.", "/app/tasks/%25",
  };
  for (const auto& path : admitted) {
    Answer a = app.call("tasks_request", call_args("GET", path));
    EXPECT_TRUE(a.ok) << path << ": " << a.text;
  }
}

// A byte that ends the URL for the HTTP library, or a blank that appears only
// once the path is decoded, must not let a parent segment through.
TEST_F(PassThrough, ControlBytesAndDecodedBlanksHideNoParent) {
  using namespace std::string_literals;
  const std::string parent = "Refusing to proxy path with parent-directory segments";
  const std::string control = "Refusing to proxy path with control characters";
  // The s suffix keeps the NUL and what follows it; a plain literal would be cut there on becoming
  // a string. Where both errors apply, the parent refusal wins, and a raw control byte is reported
  // when no parent is found. In "/app/tasks/.%2e%0%0A9/x" the first decoding gives "..%0", a line
  // feed and "9"; with the line feed dropped that reads "..%09", whose tab is dropped in the next
  // round and leaves "..".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/app/tasks/%2e.\0"s, parent},  // the URL would end at the NUL: ".." once decoded
      {"/app/tasks/.%2e\0/x"s, parent},
      {"/app/tasks/%2e.%00/x", parent},  // a service reading C strings stops at the decoded NUL
      {"/app/tasks/%09..", parent},      // tab, CR and LF are dropped at every decoding
      {"/app/tasks/.%0A./x", parent},
      {"/app/tasks/%2e%0D%2e", parent},
      {"/app/tasks/%2509..", parent},
      // A line feed dropped before the next decoding joins an escape:
      // ".%2", LF, "e" reads ".%2e", which decodes to "..".
      {"/app/tasks/.%252%0Ae", parent},
      {"/app/tasks/.%2e%0%0A9/x", parent},
      {"/app/tasks/x\0y"s, control},
      {"/app/tasks?a\0/.."s, parent},  // "/.." anywhere, NUL or not
      {"/app/tasks/a\x01", control},
      {"/app/tasks/a\x7f", control},
      {"/app/tasks?q=\x1b", control},
      {"/app/tasks/a b\tc", control},
  };
  for (const auto& [path, error] : cases) {
    // Dumped as JSON so that NUL and other control bytes show up as escapes in a failure message.
    std::string shown = json(path).dump();
    EXPECT_EQ(app.call("tasks_request", call_args("GET", path)).text, error) << shown;
  }
  EXPECT_TRUE(svc.requests().empty());
  // An escaped control byte that hides nothing still goes out as given.
  Answer a = app.call("tasks_request", call_args("GET", "/app/tasks/a%00b%01"));
  ASSERT_TRUE(a.ok) << a.text;
  // The path is decoded for the checks alone; what is sent is the text as given, escapes included.
  EXPECT_EQ(json::parse(a.text)["json"]["target"], "/app/tasks/a%00b%01");
}

// Once a status has arrived the call succeeds, and the page judges the status itself. A body that
// is empty, not JSON, nested too deeply or too long for an error gives {} and does not fail the
// call.
TEST_F(PassThrough, AnyStatusIsAResultWithTheBodyOrAnEmptyObject) {
  svc.reply("GET", "/app/tasks/missing", 404, R"({"error":"not found"})");
  svc.reply("DELETE", "/app/tasks/7", 204, "");
  svc.reply("GET", "/app/tasks/gateway", 502, "<html>Bad gateway</html>", "text/html");
  // The key "a" appears twice: the last value counts, and the members come back sorted by key.
  svc.reply("GET", "/app/tasks/list", 200, R"({"z":1,"a":[1,2],"a":[3]})");
  svc.reply("GET", "/app/tasks/deep", 200, std::string(3000, '[') + std::string(3000, ']'));
  svc.reply("GET", "/app/tasks/scalar", 500, R"("boom")");
  // An error body past kMaxErrorBody is not held; a success body has no ceiling.
  const std::string long_text(kMaxErrorBody, 'x');
  svc.reply("GET", "/app/tasks/flood", 500, json{{"error", long_text}}.dump());
  svc.reply("GET", "/app/tasks/long", 200, json{{"text", long_text}}.dump());
  // The command name in each call is left empty, since the loop sends all of them through
  // tasks_request and uses just the payload.
  const std::vector<std::pair<Call, std::string>> cases = {
      {{"", call_args("GET", "/app/tasks/missing")}, R"({"status":404,"json":{"error":"not found"}})"},
      {{"", call_args("delete", "/app/tasks/7")}, R"({"status":204,"json":{}})"},
      {{"", call_args("GET", "/app/tasks/gateway")}, R"({"status":502,"json":{}})"},
      {{"", call_args("GET", "/app/tasks/list")}, R"({"status":200,"json":{"a":[3],"z":1}})"},
      {{"", call_args("GET", "/app/tasks/deep")}, R"({"status":200,"json":{}})"},
      {{"", call_args("GET", "/app/tasks/scalar")}, R"({"status":500,"json":"boom"})"},
      {{"", call_args("GET", "/app/tasks/flood")}, R"({"status":500,"json":{}})"},
      {{"", call_args("GET", "/app/tasks/long")}, R"({"status":200,"json":{"text":")" + long_text + R"("}})"},
  };
  for (const auto& [call, expected] : cases) {
    Answer a = app.call("tasks_request", call.payload);
    EXPECT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, expected);
  }
}

TEST_F(PassThrough, BodiesHeadersAndQueries) {
  struct Case {
    json args;
    std::optional<std::string> sent;  // nothing: no body
  };
  // A null body is the same as none, while an empty object is sent as "{}". A GET may carry a body
  // too. The record can also come as an array of method, path and body, where the body may be left
  // off. Bodies are written with their keys sorted.
  const std::vector<Case> cases = {
      {{{"method", "POST"}, {"path", "/app/pages"}}, std::nullopt},
      {{{"method", "POST"}, {"path", "/app/pages"}, {"body", nullptr}}, std::nullopt},
      {{{"method", "POST"}, {"path", "/app/pages"}, {"body", json::object()}}, "{}"},
      {{{"method", "PUT"}, {"path", "/app/pages/1"}, {"body", "x"}}, R"("x")"},
      {{{"method", "GET"}, {"path", "/app/pages?q=a%20b&x=1"}, {"body", {{"b", 2}, {"a", 1}}}}, R"({"a":1,"b":2})"},
      {{{"method", "DELETE"}, {"path", "/app/pages/1"}, {"body", {1, 2}}}, "[1,2]"},
      {json::array({"GET", "/app/pages"}), std::nullopt},
      {json::array({"POST", "/app/pages", 5}), "5"},
  };
  for (const auto& c : cases) {
    svc.clear_requests();
    Answer a = app.call("pages_request", {{"args", c.args}});
    ASSERT_TRUE(a.ok) << c.args.dump() << ": " << a.text;
    auto reqs = svc.requests();
    // Stops the test if the count is wrong, since the next line takes the first request without a
    // further check.
    ASSERT_EQ(reqs.size(), 1u);
    const auto& r = reqs[0];
    // The stand-in does not read the body of a GET; its length shows it went out.
    if (r.method != "GET") EXPECT_EQ(r.body, c.sent.value_or("")) << c.args.dump();
    // A request without a body may leave the header out or send 0, and both are accepted. For the
    // body "x", quotes included, the length is 3.
    EXPECT_EQ(r.header("Content-Length").value_or("0"), std::to_string(c.sent.value_or("").size())) << c.args.dump();
    EXPECT_EQ(r.header("Authorization"), "Bearer tok");
    EXPECT_EQ(r.header("Accept"), "application/json");
    // Sent with all of the requests here, including those without a body.
    EXPECT_EQ(r.header("Content-Type"), "application/json");
  }
  // The query must arrive as written: the %20 is neither decoded nor turned into "+".
  EXPECT_EQ(json::parse(app.call("pages_request", call_args("GET", "/app/pages?q=a%20b&x=1")).text)["json"]["target"],
            "/app/pages?q=a%20b&x=1");
}

TEST_F(PassThrough, ArgumentRecord) {
  // The tests use the stash command, yet the record is named TasksRequestArgs in the errors: the
  // name belongs to the record type, not to the command.
  const std::string lead = "invalid args `args` for command `stash_request`: ";
  struct Case {
    json payload;
    std::string error;  // empty: accepted
  };
  // The method is looked for before the path, so an empty record reports "method". As an array the
  // record takes two or three elements; one is too few and a fourth is refused even when the third
  // is null. As an object it skips unknown members, and names are case-sensitive, so "Body" is not
  // the body.
  const std::vector<Case> cases = {
      {json::object(), lead + "command stash_request missing required key args"},
      {{{"args", nullptr}}, lead + "invalid type: null, expected struct TasksRequestArgs"},
      {{{"args", "GET /app/stash"}}, lead + "invalid type: string \"GET /app/stash\", expected struct TasksRequestArgs"},
      {{{"args", 3}}, lead + "invalid type: integer `3`, expected struct TasksRequestArgs"},
      {{{"args", {{"path", "/app/stash"}}}}, lead + "missing field `method`"},
      {{{"args", json::object()}}, lead + "missing field `method`"},
      {{{"args", {{"method", "GET"}}}}, lead + "missing field `path`"},
      {{{"args", {{"method", 1}, {"path", "/app/stash"}}}}, lead + "invalid type: integer `1`, expected a string at `method`"},
      {{{"args", {{"method", "GET"}, {"path", nullptr}}}}, lead + "invalid type: null, expected a string at `path`"},
      {{{"args", json::array({"GET"})}}, lead + "invalid length 1, expected struct TasksRequestArgs with 3 elements"},
      {{{"args", json::array({"GET", "/app/stash", nullptr, 1})}},
       lead + "invalid length 4, expected fewer elements in array"},
      {{{"args", {{"method", "get"}, {"path", "/app/stash"}, {"Body", 1}, {"other", {1}}}}}, ""},
      {{{"args", json::array({"patch", "/app/stash/1", nullptr})}}, ""},
  };
  for (const auto& c : cases) {
    Answer a = app.call("stash_request", c.payload);
    if (c.error.empty()) {
      EXPECT_TRUE(a.ok) << c.payload.dump() << ": " << a.text;
    } else {
      EXPECT_EQ(a.text, c.error) << c.payload.dump();
    }
  }
  // An argument error comes before the token test.
  app.state.auth_token.set(std::nullopt);
  EXPECT_EQ(app.call("stash_request", {{"args", 3}}).text,
            lead + "invalid type: integer `3`, expected struct TasksRequestArgs");
}

TEST_F(PassThrough, TimeOutsBeforeAndAfterTheStatus) {
  // The two limits are set far apart so that one delay can fall between them: 800 ms is too long
  // for the ordinary client and well within the 3000 ms of the long one.
  service_timeouts().api = Millis(300);
  service_timeouts().long_request = Millis(3000);
  // The pattern matches the slow path of any family, so the tasks and quick-chat calls below meet
  // the same handler and differ in their client alone.
  svc.on("GET", "/app/.*/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    res.set_content(R"({"late":true})", "application/json");
  });
  fake::StreamScript cut_short;
  cut_short.status = 201;
  cut_short.content_type = "application/json";
  // The status and the first piece go out at once, and the rest is held back for 1500, well past
  // the ordinary limit. The pieces together would be valid JSON, so the {} expected below comes
  // from the delay and not from the text.
  cut_short.steps = {{0, R"({"partial":)"}, {1500, "1}"}};
  fake::serve_event_stream(svc, "GET", "/app/tasks/partial", cut_short);

  Answer slow = app.call("tasks_request", call_args("GET", "/app/tasks/slow"));
  EXPECT_FALSE(slow.ok);
  EXPECT_EQ(slow.text.rfind("Network error: ", 0), 0u) << slow.text;
  // The status arrived in time; the body did not.
  EXPECT_EQ(app.call("tasks_request", call_args("GET", "/app/tasks/partial")).text, R"({"status":201,"json":{}})");
  // The quick-chat family has the long client.
  EXPECT_EQ(app.call("quick_chat_request", call_args("GET", "/app/quick-chat/slow")).text,
            R"({"status":200,"json":{"late":true}})");

  setenv("DESKTOP_BF_BASE_URL", "", 1);  // every URL is then a bare path
  Answer bare = app.call("tasks_request", call_args("GET", "/app/tasks"));
  EXPECT_EQ(bare.text.rfind("Network error: ", 0), 0u) << bare.text;
  // The address is put back so that the service can be reached again. Otherwise the next failure
  // would come from the URL and prove nothing about the token.
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  // A line feed cannot stand in a header value, so the request has to fail before it is sent, and
  // it is reported like any other network error.
  app.state.auth_token.set("bad\ntoken");
  Answer bad_token = app.call("tasks_request", call_args("GET", "/app/tasks"));
  EXPECT_EQ(bad_token.text.rfind("Network error: ", 0), 0u) << bad_token.text;
  // Neither the bare path nor the bad token led to a request. The earlier calls do not count here,
  // as they went to longer paths.
  EXPECT_TRUE(svc.requests_to("/app/tasks").empty());
}
