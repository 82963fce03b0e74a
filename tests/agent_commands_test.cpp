// Team agents and their notes against the stand-in service: the two lists,
// the maintenance actions with their bodies, and how refusals are reported.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "service/service_client.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

using Agents = SignedInApp;

// Used by both list tests. The expected text is compared character for character, so the order of
// the keys in it matters as well as their values.
struct ListCase {
  int status;
  const char* body;
  std::string expected;  // JSON result, or the error when starting with "!"
};

// The leading "!" is a marker and is cut off before comparing: "!API error: HTTP 401" demands a
// failed call whose text is exactly "API error: HTTP 401". An empty expected text takes the
// success branch.
void expect_answer(const Answer& a, const std::string& expected, const std::string& where) {
  if (!expected.empty() && expected[0] == '!') {
    EXPECT_FALSE(a.ok) << where << " answered " << a.text;
    EXPECT_EQ(a.text, expected.substr(1)) << where;
  } else {
    EXPECT_TRUE(a.ok) << where << " failed with " << a.text;
    EXPECT_EQ(a.text, expected) << where;
  }
}

// What an agent with only an id becomes: the eight other fields are still written, as null and in
// this order.
constexpr const char* kBareAgent =
    R"({"id":"a1","display_name":null,"bot_username":null,"status":null,"setup_step":null,"agent_id":null,)"
    R"("agent_nickname":null,"role_slugs":null,"functionality_descriptor":null})";

}  // namespace

// A missing or null agents list gives [], even with "ok" false, but "ok" itself must be present
// and a boolean. Unknown keys are ignored while a repeated key fails, even with equal values. An
// agent may also come as an array of its nine fields in order: "a1" and eight nulls is read, "a1"
// and seven nulls is a parse error. The status is judged before the body, so a well-formed list
// under 401 is still an API error.
TEST(AgentCommands, ListTeamAgentsReadsTheAnswerStrictly) {
  const std::vector<ListCase> cases = {
      {200, R"({"ok":true})", "[]"},
      {200, R"({"ok":false,"agents":null})", "[]"},
      {200, R"({"ok":true,"agents":[{"id":"a1","extra":{"x":1}}]})", std::string("[") + kBareAgent + "]"},
      {200, R"({"ok":true,"agents":[["a1",null,null,null,null,null,null,null,null]]})",
       std::string("[") + kBareAgent + "]"},
      {200,
       R"({"ok":true,"agents":[{"functionality_descriptor":"f","role_slugs":["r1","r2"],"agent_nickname":"n",)"
       R"("agent_id":"g","setup_step":"s","status":"live","bot_username":"b","display_name":"D","id":"a2"}]})",
       R"([{"id":"a2","display_name":"D","bot_username":"b","status":"live","setup_step":"s","agent_id":"g",)"
       R"("agent_nickname":"n","role_slugs":["r1","r2"],"functionality_descriptor":"f"}])"},
      {200, R"({"agents":[]})", "!Parse error: error decoding response body"},
      {200, R"({"ok":null,"agents":[]})", "!Parse error: error decoding response body"},
      {200, R"({"ok":true,"ok":true})", "!Parse error: error decoding response body"},
      {200, R"({"ok":true,"agents":[{"id":"a","id":"b"}]})", "!Parse error: error decoding response body"},
      {200, R"({"ok":true,"agents":[{"display_name":"no id"}]})", "!Parse error: error decoding response body"},
      {200, R"({"ok":true,"agents":[{"id":"a","role_slugs":["r",1]}]})", "!Parse error: error decoding response body"},
      {200, R"({"ok":true,"agents":[["a1",null,null,null,null,null,null,null]]})",
       "!Parse error: error decoding response body"},
      {200, R"({"ok":true} trailing)", "!Parse error: error decoding response body"},
      {200, "<html>", "!Parse error: error decoding response body"},
      {401, R"({"ok":true,"agents":[]})", "!API error: HTTP 401"},
      {304, "", "!API error: HTTP 304"},
  };
  // A new app and service for each case, so no reply or recorded request carries over from the one
  // before.
  for (const auto& c : cases) {
    Agents t;
    t.svc.reply("GET", "/desktop/agents", c.status, c.body);
    expect_answer(t.app.call("list_team_agents"), c.expected, c.body);
  }
  Agents t;
  t.svc.reply("GET", "/desktop/agents", 200, R"({"ok":true})");
  t.app.call("list_team_agents");
  auto sent = t.svc.requests_to("/desktop/agents");
  // Stops the test here when nothing was sent, since the lines below index the first request.
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].method, "GET");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
}

// Unlike the agent list, a body that is JSON but has the wrong shape is not an error here. One bad
// note costs the whole list: n1 followed by a note without an id answers [], not n1 alone. Only
// text that does not parse, or a refusing status, fails the call.
TEST(AgentCommands, ListAgentNotesEmptiesOnAnyUnreadableNote) {
  const std::vector<ListCase> cases = {
      {200, R"({"notes":[{"id":"n1"}]})",
       R"([{"id":"n1","content":null,"created_at":null,"created_by_email":null,"can_delete":null}])"},
      {200, R"({"notes":[{"can_delete":true,"created_by_email":"e@x","created_at":"t","content":"hi","id":"n2"}]})",
       R"([{"id":"n2","content":"hi","created_at":"t","created_by_email":"e@x","can_delete":true}])"},
      // Parsed as a value first, so a repeated key keeps its last value.
      {200, R"({"notes":[{"id":"old","id":"new"}]})",
       R"([{"id":"new","content":null,"created_at":null,"created_by_email":null,"can_delete":null}])"},
      {200, R"({"notes":[]})", "[]"},
      {200, R"({"notes":null})", "[]"},
      {200, R"({"items":[{"id":"n1"}]})", "[]"},
      {200, R"({"notes":{"id":"n1"}})", "[]"},
      {200, R"([{"id":"n1"}])", "[]"},
      {200, R"({"notes":[{"id":"n1"},{"content":"no id"}]})", "[]"},
      {200, R"({"notes":[{"id":7}]})", "[]"},
      {200, R"({"notes":[{"id":"n1","can_delete":"yes"}]})", "[]"},
      {200, R"({"notes":[{"id":"n1"},null]})", "[]"},
      {200, "not json", "!Parse error: error decoding response body"},
      {200, "", "!Parse error: error decoding response body"},
      {404, R"({"notes":[{"id":"n1"}]})", "!API error: HTTP 404"},
  };
  for (const auto& c : cases) {
    Agents t;
    t.answer("GET", c.status, c.body);
    // The id holds a space and a slash to show that it is encoded as one path segment: "a b/c"
    // becomes a%20b%2Fc. An unencoded slash would address a different path.
    expect_answer(t.app.call("list_agent_notes", {{"agentId", "a b/c"}}), c.expected, c.body);
    EXPECT_EQ(t.last_target(), "/app/team/agents/a%20b%2Fc/notes");
  }
}

namespace {

struct ActionSpec {
  const char* command;
  json args;
  const char* method;
  const char* target;  // raw, ids encoded
  const char* body;    // the request body sent
  const char* fixed;   // the command's own failure text
};

// Only the required arguments are given, so each body shows the command's defaults, such as
// destroyImmediately being true. The ids hold characters that would change the target if left raw:
// in "n 1?" the question mark would start a query, so it must arrive as n%201%3F. A POST with
// nothing to say still sends "{}", whereas the DELETE sends no body.
std::vector<ActionSpec> agent_actions() {
  return {
      {"create_agent_note", {{"agentId", "a/1"}, {"text", "remember \"this\""}}, "POST",
       "/app/team/agents/a%2F1/notes", R"({"content":"remember \"this\""})", "Failed to create note"},
      {"delete_agent_note", {{"agentId", "a/1"}, {"noteId", "n 1?"}}, "DELETE", "/app/team/agents/a%2F1/notes/n%201%3F",
       "", "Failed to delete note"},
      {"reset_agent", {{"agentId", "a/1"}}, "POST", "/app/team/agents/a%2F1/reset", "{}", "Failed to reset agent"},
      {"repair_agent", {{"agentId", "a/1"}}, "POST", "/app/team/agents/a%2F1/repair", "{}", "Failed to repair agent"},
      {"reboot_agent_instance", {{"agentId", "a/1"}}, "POST", "/app/team/agents/a%2F1/instance/reboot", "{}",
       "Failed to reboot instance"},
      {"destroy_agent", {{"agentId", "a/1"}}, "POST", "/app/team/agents/a%2F1/destroy", R"({"destroyImmediately":true})",
       "Failed to destroy agent"},
      {"repurpose_agent", {{"agentId", "a/1"}}, "POST", "/app/team/agents/a%2F1/repurpose", "{}",
       "Failed to repurpose agent"},
  };
}

// When fixed is true, expected is null and must not be read; the text then comes from the
// ActionSpec the refusal is paired with.
struct Refusal {
  int status;
  const char* body;
  const char* type;
  bool fixed;             // fails with the command's fixed text
  const char* expected;   // otherwise this text
};

// The service's own words are used only when the body is a JSON object whose "error" is a string.
// An empty string still counts, so the 422 case reports "". A number, an object, an array around
// the word, HTML or an empty body all fall back to the command's fixed text. A 302 is a refusal
// like the others.
const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> r = {
      {400, R"({"error":"x"})", "application/json", false, "x"},
      {422, R"({"error":""})", "application/json", false, ""},
      {404, R"({"ok":false,"error":"Agent not found"})", "application/json", false, "Agent not found"},
      {500, "<html><body>Internal Server Error</body></html>", "text/html", true, nullptr},
      {409, R"({"error":5})", "application/json", true, nullptr},
      {403, R"({"error":{"message":"no"}})", "application/json", true, nullptr},
      {400, R"(["error","x"])", "application/json", true, nullptr},
      {503, "", "text/plain", true, nullptr},
      {302, R"({"error":"moved"})", "application/json", false, "moved"},
  };
  return r;
}

}  // namespace

// Every action is paired with every refusal, seven by nine, so a command that handled errors in
// its own way would show up. The request is checked in each pairing as well.
TEST(AgentCommands, ActionsSendTheirRequestAndReportRefusalsInTheServiceWords) {
  for (const auto& spec : agent_actions()) {
    for (const auto& r : refusals()) {
      Agents t;
      t.answer(spec.method, r.status, r.body, r.type);
      Answer a = t.app.call(spec.command, spec.args);
      std::string where = std::string(spec.command) + " answered " + std::to_string(r.status) + " " + r.body;
      EXPECT_FALSE(a.ok) << where;
      EXPECT_EQ(a.text, r.fixed ? spec.fixed : r.expected) << where;
      EXPECT_EQ(t.last_target(), spec.target) << where;
      // Counts requests to any path, so exactly one also proves that a refusal, even a 503 or a
      // redirect, leads to no second request.
      auto sent = t.svc.requests();
      ASSERT_EQ(sent.size(), 1u) << where;
      EXPECT_EQ(sent[0].method, spec.method) << where;
      EXPECT_EQ(sent[0].body, spec.body) << where;
      EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok") << where;
    }
  }
}

// The first five commands answer null whatever the body holds, so "not json" does no harm to
// reset_agent. Destroy and repurpose hand the service's JSON on, and fall back to null when it
// cannot be parsed. The JSON is parsed and written again with sorted keys, which is why
// {"b":1,"a":2} comes back as {"a":2,"b":1}.
TEST(AgentCommands, SuccessfulActionsAnswerNullOrTheServiceJson) {
  struct Case {
    const char* command;
    int status;
    const char* body;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"create_agent_note", 201, R"({"note":{"id":"n"}})", "null"},
      {"delete_agent_note", 204, "", "null"},
      {"reset_agent", 200, "not json", "null"},
      {"repair_agent", 200, R"({"ok":true})", "null"},
      {"reboot_agent_instance", 202, "", "null"},
      {"destroy_agent", 204, "", "null"},
      {"destroy_agent", 200, R"({"ok":true,"scheduled":{"b":1,"a":2}})", R"({"ok":true,"scheduled":{"a":2,"b":1}})"},
      {"destroy_agent", 200, "<html>", "null"},
      {"repurpose_agent", 200, R"({"agent":{"id":"a"}})", R"({"agent":{"id":"a"}})"},
      {"repurpose_agent", 200, R"([1,"two"])", R"([1,"two"])"},
      {"repurpose_agent", 200, "{broken", "null"},
  };
  for (const auto& c : cases) {
    Agents t;
    // One set of arguments serves all the commands; a key that a command does not use must not
    // make it fail.
    json args{{"agentId", "a"}, {"noteId", "n"}, {"text", "t"}};
    // The cases do not name their method, so the same reply is set for both that occur.
    t.answer("POST", c.status, c.body);
    t.answer("DELETE", c.status, c.body);
    std::string where = std::string(c.command) + " answered " + c.body;
    expect_answer(t.app.call(c.command, args), c.expected, where);
  }
}

// Null means the same as absent: destroyImmediately then becomes true, and repurpose leaves the
// field out. Empty values are not absent: "", [] and false are all sent. The argument "name"
// travels as "agentName", and the keys are in sorted order whatever order the caller used.
TEST(AgentCommands, DestroyAndRepurposeBodies) {
  struct Case {
    const char* command;
    json args;
    const char* body;
  };
  const std::vector<Case> cases = {
      {"destroy_agent", {{"agentId", "a"}}, R"({"destroyImmediately":true})"},
      {"destroy_agent", {{"agentId", "a"}, {"destroyImmediately", nullptr}}, R"({"destroyImmediately":true})"},
      {"destroy_agent", {{"agentId", "a"}, {"destroyImmediately", false}}, R"({"destroyImmediately":false})"},
      {"repurpose_agent", {{"agentId", "a"}}, "{}"},
      {"repurpose_agent", {{"agentId", "a"}, {"name", nullptr}, {"roleSlugs", nullptr}}, "{}"},
      {"repurpose_agent", {{"agentId", "a"}, {"roleSlugs", {"writer", "coder"}}, {"name", "Nova"}},
       R"({"agentName":"Nova","roleSlugs":["writer","coder"]})"},
      {"repurpose_agent",
       {{"agentId", "a"}, {"name", ""}, {"roleSlugs", json::array()}, {"functionalityDescriptor", ""},
        {"resetIdentity", false}},
       R"({"agentName":"","functionalityDescriptor":"","resetIdentity":false,"roleSlugs":[]})"},
  };
  for (const auto& c : cases) {
    Agents t;
    t.answer("POST", 200, "{}");
    ASSERT_TRUE(t.app.call(c.command, c.args).ok) << c.body;
    ASSERT_EQ(t.svc.requests().size(), 1u);
    EXPECT_EQ(t.svc.requests()[0].body, c.body) << c.args.dump();
  }
}

TEST(AgentCommands, SignedOutBadArgumentsAndUnreachableService) {
  std::vector<ActionSpec> all = agent_actions();
  // The list commands join the actions for the checks shared by all. Only command and args are
  // read in this test, so the target, body and fixed text stay empty.
  all.push_back({"list_team_agents", json::object(), "GET", "", "", ""});
  all.push_back({"list_agent_notes", {{"agentId", "a"}}, "GET", "", "", ""});

  Agents signed_out;
  // Clearing the token is all that signing out means here; the service remains reachable, so a
  // request sent by mistake would be recorded.
  signed_out.app.state.auth_token.set(std::nullopt);
  for (const auto& spec : all) {
    Answer a = signed_out.app.call(spec.command, spec.args);
    EXPECT_FALSE(a.ok) << spec.command;
    EXPECT_EQ(a.text, "not_authenticated") << spec.command;
  }
  // The arguments are read before the session is looked at.
  Answer bad = signed_out.app.call("destroy_agent", {{"agentId", "a"}, {"destroyImmediately", "yes"}});
  // A match at position 0 means "starts with". The rest of the message describes the type mismatch
  // and is left open.
  EXPECT_EQ(bad.text.rfind("invalid args `destroyImmediately` for command `destroy_agent`: ", 0), 0u) << bad.text;
  Answer missing = signed_out.app.call("create_agent_note", {{"agentId", "a"}});
  EXPECT_EQ(missing.text,
            "invalid args `text` for command `create_agent_note`: command create_agent_note missing required key text");
  // Covers the loop and both bad calls above: neither a missing session nor a bad argument may
  // reach the service.
  EXPECT_TRUE(signed_out.svc.requests().empty());

  TestApp offline;
  // Nothing is expected to listen on port 1 of the local machine, so connecting fails. The
  // variable belongs to the whole process and outlives this test, so a test that needs a service
  // has to set its own address.
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  offline.state.auth_token.set("tok");
  for (const auto& spec : all) {
    Answer a = offline.call(spec.command, spec.args);
    EXPECT_FALSE(a.ok) << spec.command;
    EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << spec.command << ": " << a.text;
  }
}

namespace {

// Sends the status and the start of the body, then nothing for longer than the time-out.
void stall_body(fake::FakeService& svc, const std::string& method, int status, std::string start) {
  // The status and start are captured by value because the handler runs later, on the server's
  // thread, after this function has returned.
  svc.on(method, ".*", [status, start](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    // The announced length is 100 bytes more than will ever be sent, so the client knows the body
    // is incomplete and keeps waiting for the rest.
    res.set_content_provider(start.size() + 100, "application/json",
                             [start](size_t offset, size_t, httplib::DataSink& sink) {
                               // The first call, at offset 0, writes the start. The next comes
                               // with a larger offset, sleeps past the client's time-out and
                               // returns false to end the response.
                               if (offset == 0) return sink.write(start.data(), start.size());
                               std::this_thread::sleep_for(std::chrono::milliseconds(700));
                               return false;
                             });
  });
}

}  // namespace

// Once a status has arrived, the service has answered, and losing the body must not turn that into
// a network error. The lists need the body and report a parse error; an action with a success
// status answers null; a refused action uses its fixed text.
TEST(AgentCommands, BodyCutShortIsAnUnreadableBodyNotANetworkError) {
  // A copy, not a reference: service_timeouts() gives access to the shared settings, which the
  // next line changes.
  ServiceTimeouts saved = service_timeouts();
  // Must stay well below the 700 ms stall, or the time-out would not be what ends the wait.
  service_timeouts().api = Millis(250);
  struct Case {
    const char* command;
    const char* method;
    int status;
    const char* expected;  // the answer, or the start of the error after "!"
  };
  const std::vector<Case> cases = {
      {"list_team_agents", "GET", 200, "!Parse error: "},
      {"list_agent_notes", "GET", 200, "!Parse error: "},
      {"reset_agent", "POST", 200, "null"},
      {"delete_agent_note", "DELETE", 204, "null"},
      {"destroy_agent", "POST", 200, "null"},
      {"create_agent_note", "POST", 500, "!Failed to create note"},
      {"repurpose_agent", "POST", 400, "!Failed to repurpose agent"},
  };
  for (const auto& c : cases) {
    Agents t;
    // One text for all the cases, cut inside the "error" string so that it never parses. The
    // pieces that did arrive must not be used: create_agent_note reports its fixed text, not
    // "cut".
    stall_body(t.svc, c.method, c.status, R"({"ok":true,"notes":[],"error":"cut)");
    Answer a = t.app.call(c.command, {{"agentId", "a"}, {"noteId", "n"}, {"text", "t"}});
    if (c.expected[0] == '!') {
      EXPECT_FALSE(a.ok) << c.command;
      EXPECT_EQ(a.text.rfind(c.expected + 1, 0), 0u) << c.command << ": " << a.text;
      // Tells a body that broke off from one that arrived whole but malformed, whose message is
      // "error decoding response body".
      EXPECT_EQ(a.text.find("decoding"), std::string::npos) << c.command << ": " << a.text;
    } else {
      EXPECT_TRUE(a.ok) << c.command << ": " << a.text;
      EXPECT_EQ(a.text, c.expected) << c.command;
    }
  }
  // No status within the time: the request was not answered.
  Agents t;
  // Sleeping inside the handler holds back the status too, unlike stall_body, where the status is
  // sent first. That alone turns the null of reset_agent above into a network error.
  t.svc.on("POST", ".*", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    res.set_content("{}", "application/json");
  });
  Answer a = t.app.call("reset_agent", {{"agentId", "a"}});
  EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << a.text;
  // The checks in this test are EXPECTs, which do not return early, so this line is reached when
  // one fails. An ASSERT above could leave the 250 ms limit in force for later tests.
  service_timeouts() = saved;
}
