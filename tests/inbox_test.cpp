// The agent inbox: its records, the submission payload, and the list, event
// poll, acknowledgement and submit commands against the stand-in service.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "service/inbox_records.h"
#include "service/inbox_submit_payload.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Turns a body into one comparable string, so that a table can hold good and bad inputs side by
// side: the record's JSON text on success, or "fail: " and the reader's error. Events pass through
// make_events_result first, so the rows also pin how next_cursor is filled in. A list is reduced
// to its items array, with absent or null items giving "[]".
template <class T>
std::string written(const std::string& body) {
  auto r = read_text<T>(body);
  if (!r) return "fail: " + r.error();
  if constexpr (std::is_same_v<T, InboxEventsResponse>) return to_json_text(make_events_result(std::move(*r)));
  else if constexpr (std::is_same_v<T, InboxListResponse>) return r->items ? to_json_text(*r->items) : "[]";
  else return to_json_text(*r);
}

// An answer that promises more than it sends and then drops the connection.
void serve_broken(fake::FakeService& svc, const std::string& path, int status) {
  // The handler runs after this function has returned, so it captures status by value. It
  // announces 400 bytes, writes the 6 of {"ok": and returns false, which ends the transfer: the
  // client gets a status and headers, but reading the body fails.
  svc.on("POST", path, [status](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content_provider(400, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("{\"ok\":", 6);
      return false;
    });
  });
}

// Written exactly as the writer puts it out, with the same member order and no spaces, so the same
// text serves as the service's answer and as the expected result. Keep that order when adding a
// field.
const std::string kItem =
    R"({"id":"i1","source_url":"https://example.com/a","page_title":"A","selected_text":"pick","intent":"desktop-quick-task","payload":{"text":"pick"},"tags":["desktop","quick-task"],"status":"pending","created_at":"2024-05-01"})";

class InboxCommands : public SignedInTest {
 protected:
  std::string last_body(const std::string& path) {
    auto reqs = svc.requests_to(path);
    return reqs.empty() ? "<none>" : reqs.back().body;
  }
};

}  // namespace

TEST(InboxRecords, ReadingAndWritingTheAnswers) {
  // The rows pin three rules. A next_cursor that is absent or null takes server_time, while an
  // empty one stays empty. A record may also come as an array of its fields in order, which must
  // then have exactly 4 elements, so 3 and 5 both fail. Unknown members such as "x" are dropped,
  // but a known one given twice is an error, and names are case-sensitive.
  const std::vector<std::pair<std::string, std::string>> events = {
      {R"({"ok":true})", R"({"ok":true,"events":[],"next_cursor":"","server_time":null})"},
      {R"({"ok":true,"server_time":"T"})", R"({"ok":true,"events":[],"next_cursor":"T","server_time":"T"})"},
      {R"({"ok":true,"next_cursor":null,"server_time":"T"})",
       R"({"ok":true,"events":[],"next_cursor":"T","server_time":"T"})"},
      {R"({"ok":false,"next_cursor":"","server_time":"T","events":null})",
       R"({"ok":false,"events":[],"next_cursor":"","server_time":"T"})"},
      {R"([true,null,null,null])", R"({"ok":true,"events":[],"next_cursor":"","server_time":null})"},
      {R"({"ok":true,"events":[{"event_id":"e1","type":"inbox_completed","occurred_at":"t","title":"Done","message":"m","x":{"y":[1]}}]})",
       R"({"ok":true,"events":[{"event_id":"e1","type":"inbox_completed","item_id":null,"occurred_at":"t","title":"Done","message":"m","source_url":null,"page_title":null}],"next_cursor":"","server_time":null})"},
      {R"({"ok":true,"events":[["e","inbox_new","i","t","ti","m","u","p"]]})",
       R"({"ok":true,"events":[{"event_id":"e","type":"inbox_new","item_id":"i","occurred_at":"t","title":"ti","message":"m","source_url":"u","page_title":"p"}],"next_cursor":"","server_time":null})"},
      {R"({"OK":true})", "fail: missing field `ok`"},
      {R"({"ok":"true"})", "fail: invalid type: string \"true\", expected a boolean"},
      {R"({"ok":true,"ok":false})", "fail: duplicate field `ok`"},
      {R"([true,null,null])", "fail: invalid length 3, expected struct InboxEventsResponse with 4 elements"},
      {R"([true,null,null,null,null])", "fail: invalid length 5, expected fewer elements in array"},
      {R"({"ok":true,"events":[null]})", "fail: invalid type: null, expected struct InboxEvent"},
      {R"({"ok":true,"events":[{"event_id":"e","type":"t","occurred_at":"t","title":null,"message":"m"}]})",
       "fail: invalid type: null, expected a string"},
      {"\"x\"", "fail: invalid type: string \"x\", expected struct InboxEventsResponse"},
  };
  // A "fail: " row is compared only over its own length, so whatever the reader adds after the
  // message is not pinned. Successful rows must match in full.
  for (const auto& [body, expected] : events) {
    std::string got = written<InboxEventsResponse>(body);
    if (expected.rfind("fail: ", 0) == 0) EXPECT_EQ(got.substr(0, expected.size()), expected) << body;
    else EXPECT_EQ(got, expected) << body;
  }
  // Only the failure matters here, not its wording. The last two bodies are a complete value
  // followed by a second one, and a value cut off before its closing brace.
  for (const char* body : {"", "   ", "1", "null", "{\"ok\":true} {}", "{\"ok\":true"})
    EXPECT_EQ(written<InboxEventsResponse>(body).rfind("fail: ", 0), 0u) << body;
  // White space around the value is allowed, unlike the second value in the loop above.
  EXPECT_EQ(written<InboxEventsResponse>("\n\t {\"ok\":true} \r\n").rfind("{\"ok\":true", 0), 0u);

  // The positional form holds for a record with a single field too.
  EXPECT_EQ(written<InboxAckResponse>("[true]"), R"({"ok":true})");
  EXPECT_EQ(written<InboxAckResponse>(R"({"ok":false,"more":[{"a":{}}]})"), R"({"ok":false})");
  EXPECT_EQ(written<InboxAckResponse>("{}"), "fail: missing field `ok`");
  // Optional fields missing from the answer are written as null, not left out. The next check
  // shows that the output follows the record's field order and not the input's.
  EXPECT_EQ(written<InboxSubmitResponse>(R"({"ok":true})"), R"({"ok":true,"id":null,"created_at":null})");
  EXPECT_EQ(written<InboxSubmitResponse>(R"({"created_at":"c","id":"x","ok":true})"),
            R"({"ok":true,"id":"x","created_at":"c"})");

  // An item's payload may be null but must be present, whereas source_url, tags and the other
  // optional fields may be missing. Inside tags each element must be a string, so ["a",null] fails
  // the whole list.
  const std::vector<std::pair<std::string, std::string>> lists = {
      {R"({"ok":true})", "[]"},
      {R"({"ok":true,"items":null})", "[]"},
      {R"({"ok":true,"items":[)" + kItem + "]}", "[" + kItem + "]"},
      {R"({"ok":true,"items":[{"id":"i","payload":null,"status":"done","created_at":"c"}]})",
       R"([{"id":"i","source_url":null,"page_title":null,"selected_text":null,"intent":null,"payload":null,"tags":null,"status":"done","created_at":"c"}])"},
      // The payload goes back as it came, its object members in byte order, a repeated one as its last value.
      {R"({"ok":true,"items":[{"id":"i","payload":{"b":1,"a":{"d":2,"c":3},"b":4},"status":"s","created_at":"c"}]})",
       R"([{"id":"i","source_url":null,"page_title":null,"selected_text":null,"intent":null,"payload":{"a":{"c":3,"d":2},"b":4},"tags":null,"status":"s","created_at":"c"}])"},
      {R"({"ok":true,"items":[{"id":"i","status":"s","created_at":"c"}]})", "fail: missing field `payload`"},
      {R"({"ok":true,"items":[{"id":"i","payload":1,"status":null,"created_at":"c"}]})",
       "fail: invalid type: null, expected a string"},
      {R"({"ok":true,"items":[{"id":"i","payload":1,"status":"s","created_at":7}]})",
       "fail: invalid type: integer `7`, expected a string"},
      {R"({"ok":true,"items":[{"id":"i","payload":1,"tags":["a",null],"status":"s","created_at":"c"}]})",
       "fail: invalid type: null, expected a string"},
      {R"({"ok":true,"items":[{"id":"i","id":"j","payload":1,"status":"s","created_at":"c"}]})",
       "fail: duplicate field `id`"},
  };
  for (const auto& [body, expected] : lists) {
    std::string got = written<InboxListResponse>(body);
    if (expected.rfind("fail: ", 0) == 0) EXPECT_EQ(got.substr(0, expected.size()), expected) << body;
    else EXPECT_EQ(got, expected) << body;
  }
}

TEST(InboxRecords, SubmitPayloadTakesItsDefaults) {
  const std::string nulls6 = R"("source_url":null,"page_title":null,"selected_text":null,"intent":null,)";
  // Defaults apply only to absent fields. A null client_version stays null, but a null source is
  // an error because source must be a string. In array form the last two fields may be left off: 7
  // elements take both defaults, 8 set source to "cli" and default client_version, 6 are too few
  // and 10 too many.
  const std::vector<std::pair<json, std::string>> cases = {
      {{{"payload", json::object()}},
       "{" + nulls6 + R"("payload":{},"tags":null,"notes":null,"source":"desktop","client_version":"0.3.16"})"},
      {{{"payload", nullptr}, {"client_version", nullptr}, {"extra", 1}},
       "{" + nulls6 + R"("payload":null,"tags":null,"notes":null,"source":"desktop","client_version":null})"},
      {{{"payload", 1}, {"source", "web"}, {"client_version", "9"}, {"tags", {"a", "b"}}, {"notes", "n"}},
       "{" + nulls6 + R"("payload":1,"tags":["a","b"],"notes":"n","source":"web","client_version":"9"})"},
      {json::array({"u", "t", "sel", "desktop-quick-task", {{"text", "sel"}}, {"desktop", "quick-task"}, nullptr}),
       R"({"source_url":"u","page_title":"t","selected_text":"sel","intent":"desktop-quick-task","payload":{"text":"sel"},"tags":["desktop","quick-task"],"notes":null,"source":"desktop","client_version":"0.3.16"})"},
      {json::array({nullptr, nullptr, nullptr, nullptr, 5, nullptr, nullptr, "cli"}),
       "{" + nulls6 + R"("payload":5,"tags":null,"notes":null,"source":"cli","client_version":"0.3.16"})"},
      {json::object(), "fail: missing field `payload`"},
      {{{"payload", 1}, {"source", nullptr}}, "fail: invalid type: null, expected a string at `source`"},
      {{{"payload", 1}, {"tags", {"a", 2}}}, "fail: invalid type: integer `2`, expected a string at `tags[1]`"},
      {{{"payload", 1}, {"source_url", 3}}, "fail: invalid type: integer `3`, expected a string at `source_url`"},
      {json::array({nullptr, nullptr, nullptr, nullptr, 5, nullptr}),
       "fail: invalid length 6, expected struct InboxSubmitPayload with 9 elements"},
      {json::array({nullptr, nullptr, nullptr, nullptr, 5, nullptr, nullptr, "s", "v", 1}),
       "fail: invalid length 10, expected fewer elements in array"},
      {"text", "fail: invalid type: string \"text\", expected struct InboxSubmitPayload"},
  };
  // These values are already parsed, so the errors name the place of the fault, such as `tags[1]`,
  // and are compared whole, unlike the failure rows for answer texts.
  for (const auto& [value, expected] : cases) {
    auto r = read_parsed<InboxSubmitPayload>(value);
    EXPECT_EQ(r ? to_json_text(*r) : "fail: " + r.error(), expected) << value.dump();
  }
}

TEST_F(InboxCommands, ListStoresThePendingCount) {
  // Three items come back with the statuses "pending", "Pending" and "done". The count expected
  // below is 1, so the status is matched with its exact case.
  svc.reply("POST", "/bridge/inbox/list", 200,
            R"({"ok":true,"items":[)" + kItem +
                R"(,{"id":"i2","payload":null,"status":"Pending","created_at":"c"},{"id":"i3","payload":[],"status":"done","created_at":"c"}]})");
  Answer a = app.call("list_inbox_items");
  ASSERT_TRUE(a.ok) << a.text;
  ASSERT_EQ(json::parse(a.text).size(), 3u);
  EXPECT_EQ(a.text.substr(0, kItem.size() + 1), "[" + kItem);
  // Called without arguments, the command still sends a limit and a status filter.
  EXPECT_EQ(last_body("/bridge/inbox/list"), R"({"limit":50,"status":"pending"})");
  EXPECT_EQ(svc.requests_to("/bridge/inbox/list").back().header("Authorization"), "Bearer tok");
  EXPECT_EQ(app.state.agent_unread.get(), 1u);
  EXPECT_NE(app.call("get_app_info").text.find(R"("agent_unread":1})"), std::string::npos);

  // Null items are a valid empty list: the command succeeds and brings the count from 1 down to 0.
  svc.reply("POST", "/bridge/inbox/list", 200, R"({"ok":true,"items":null})");
  EXPECT_EQ(app.call("list_inbox_items").text, "[]");
  EXPECT_EQ(app.state.agent_unread.get(), 0u);

  // Failures leave the count alone.
  app.state.agent_unread.set(7);
  svc.reply("POST", "/bridge/inbox/list", 500, "down");
  EXPECT_EQ(app.call("list_inbox_items").text, "API error: HTTP 500 (down)");
  // Status 200 alone is not success. The missing ok makes the body unreadable as a record, so the
  // 7 set above must survive this as well.
  svc.reply("POST", "/bridge/inbox/list", 200, R"({"items":[]})");
  EXPECT_EQ(app.call("list_inbox_items").text, "Parse error: error decoding response body");
  EXPECT_EQ(app.state.agent_unread.get(), 7u);
}

TEST_F(InboxCommands, FailedReadsQuoteTheBodyByCharacters) {
  LogText log;
  const std::string e200 = [] {
    std::string s;
    for (int i = 0; i < 200; ++i) s += "é";
    return s;
  }();
  // "é" takes two bytes in UTF-8, so 200 of them are 400 bytes and the expected cut after 160
  // characters falls at byte 320. A cut counted in bytes would keep only 80 of them.
  std::string e160;
  for (int i = 0; i < 160; ++i) e160 += "é";
  struct Case {
    std::string body, excerpt;
  };
  // The limit is tested on both sides: 160 characters are quoted whole, and 161 become 160 and
  // "...".
  const std::vector<Case> cases = {
      {std::string(160, 'a'), std::string(160, 'a')},
      {std::string(161, 'a'), std::string(160, 'a') + "..."},
      {std::string(300, 'b'), std::string(160, 'b') + "..."},
      {e200, e160 + "..."},
      {"", "empty response body"},
  };
  // The same excerpt must appear in the command's answer and in the log line.
  for (const auto& c : cases) {
    svc.reply("POST", "/bridge/inbox/list", 500, c.body, "text/plain");
    EXPECT_EQ(app.call("list_inbox_items").text, "API error: HTTP 500 (" + c.excerpt + ")");
    EXPECT_NE(log.text().find("error|Inbox list failed (500): " + c.excerpt + "\n"), std::string::npos) << c.excerpt;
  }
  svc.reply("POST", "/bridge/inbox/events", 403, R"({"error":"forbidden"})");
  EXPECT_EQ(app.call("poll_inbox_events").text, R"(API error: HTTP 403 ({"error":"forbidden"}))");
  EXPECT_NE(log.text().find(R"(error|Inbox events poll failed (403): {"error":"forbidden"})"), std::string::npos);
  // The status arrives but the body breaks off, and the error is reported as if the body were
  // empty, so the caller still learns of the 502.
  serve_broken(svc, "/bridge/inbox/events", 502);
  EXPECT_EQ(app.call("poll_inbox_events").text, "API error: HTTP 502 (empty response body)");
}

TEST_F(InboxCommands, EventPollSendsCursorAndLimit) {
  // The answer has no next_cursor, so each poll below returns the server_time "T9" in its place.
  svc.reply("POST", "/bridge/inbox/events", 200, R"({"ok":true,"server_time":"T9"})");
  // An absent and a null limit both become 50, but 0 is sent as 0 and an empty cursor stays an
  // empty string, distinct from null. 4294967295 is the largest limit accepted.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), R"({"cursor":null,"limit":50})"},
      {{{"cursor", nullptr}, {"limit", nullptr}}, R"({"cursor":null,"limit":50})"},
      {{{"cursor", ""}, {"limit", 0}}, R"({"cursor":"","limit":0})"},
      {{{"cursor", "c1"}, {"limit", 4294967295u}}, R"({"cursor":"c1","limit":4294967295})"},
  };
  for (const auto& [args, body] : cases) {
    Answer a = app.call("poll_inbox_events", args);
    EXPECT_EQ(a.text, R"({"ok":true,"events":[],"next_cursor":"T9","server_time":"T9"})");
    EXPECT_EQ(last_body("/bridge/inbox/events"), body) << args.dump();
  }
  // A negative number, a fraction, one more than the 32-bit maximum and a number in quotes are all
  // refused. Only the start of the message is compared.
  for (const json& bad : {json(-1), json(1.5), json(4294967296ull), json("5")}) {
    Answer a = app.call("poll_inbox_events", {{"limit", bad}});
    EXPECT_EQ(a.text.rfind("invalid args `limit` for command `poll_inbox_events`: ", 0), 0u) << a.text;
  }
}

TEST_F(InboxCommands, AcknowledgeOneItem) {
  // The command takes one id but sends it as a list of one. The extra "acked" member does not
  // reach the caller.
  svc.reply("POST", "/bridge/inbox/ack", 200, R"({"ok":true,"acked":1})");
  EXPECT_EQ(app.call("ack_inbox_item", {{"itemId", "it 1"}}).text, R"({"ok":true})");
  EXPECT_EQ(last_body("/bridge/inbox/ack"), R"({"ids":["it 1"]})");
  // An ok of false is passed on as a result and is not turned into an error.
  svc.reply("POST", "/bridge/inbox/ack", 200, "[false]");
  EXPECT_EQ(app.call("ack_inbox_item", {{"itemId", "x"}}).text, R"({"ok":false})");
  svc.reply("POST", "/bridge/inbox/ack", 200, "{}");
  EXPECT_EQ(app.call("ack_inbox_item", {{"itemId", "x"}}).text, "Parse error: error decoding response body");
  // Unlike the list and poll commands, this one does not quote the body in its error.
  svc.reply("POST", "/bridge/inbox/ack", 404, "{}");
  EXPECT_EQ(app.call("ack_inbox_item", {{"itemId", "x"}}).text, "API error: HTTP 404");
  EXPECT_EQ(app.call("ack_inbox_item").text,
            "invalid args `itemId` for command `ack_inbox_item`: command ack_inbox_item missing required key itemId");

  // Clear the earlier requests before removing the token, or the final check could not show that
  // the signed-out commands sent nothing.
  svc.clear_requests();
  app.state.auth_token.set(std::nullopt);
  for (const char* name : {"ack_inbox_item", "list_inbox_items", "poll_inbox_events"})
    EXPECT_EQ(app.call(name, {{"itemId", "x"}}).text, "Not authenticated") << name;
  EXPECT_TRUE(svc.requests().empty());
}

TEST_F(InboxCommands, SubmitPostsThePayloadWithItsDefaults) {
  LogText log;
  svc.reply("POST", "/bridge/inbox", 201, R"({"ok":true,"id":"inb_1","created_at":"2024-05-01"})");
  // The quotes and line break in the URL test escaping both in the posted JSON and in the log. The
  // inner object's members are posted in byte order, "b" before "text", and "unknown" is not sent.
  json payload = {{"source_url", "https://example.com/say \"hi\"\n"},
                  {"intent", "desktop-quick-task"},
                  {"payload", {{"text", "do it"}, {"b", 1}}},
                  {"tags", {"desktop", "quick-task"}},
                  {"unknown", true}};
  Answer a = app.call("submit_to_inbox", {{"payload", payload}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, R"({"ok":true,"id":"inb_1","created_at":"2024-05-01"})");
  EXPECT_EQ(last_body("/bridge/inbox"),
            R"({"source_url":"https://example.com/say \"hi\"\n","page_title":null,"selected_text":null,"intent":"desktop-quick-task","payload":{"b":1,"text":"do it"},"tags":["desktop","quick-task"],"notes":null,"source":"desktop","client_version":"0.3.16"})");
  EXPECT_EQ(svc.requests_to("/bridge/inbox").back().header("Authorization"), "Bearer tok");
  // In the raw string, \n is a backslash and an n: the URL is logged escaped and stays on one
  // line. The ordinary "\n" joined after it is the real end of that line.
  EXPECT_NE(log.text().find(R"(info|Submitting to agent inbox: "https://example.com/say \"hi\"\n")" "\n"),
            std::string::npos)
      << log.text();
  EXPECT_NE(log.text().find("info|Inbox item created: id=inb_1\n"), std::string::npos);

  // Only ok is given and the payload has no source_url, so the log must show the fallbacks "none"
  // and "?".
  svc.reply("POST", "/bridge/inbox", 200, R"({"ok":true})");
  EXPECT_EQ(app.call("submit_to_inbox", {{"payload", {{"payload", nullptr}}}}).text,
            R"({"ok":true,"id":null,"created_at":null})");
  EXPECT_NE(log.text().find("info|Submitting to agent inbox: none\n"), std::string::npos);
  EXPECT_NE(log.text().find("info|Inbox item created: id=?\n"), std::string::npos);
}

TEST_F(InboxCommands, SubmitFailures) {
  LogText log;
  // The outer "payload" is the command's argument, and the inner one is the required field of the
  // record it holds.
  json args = {{"payload", {{"payload", {{"text", "x"}}}}}};
  for (int status : {401, 403}) {
    svc.reply("POST", "/bridge/inbox", status, R"({"error":"no"})");
    EXPECT_EQ(app.call("submit_to_inbox", args).text, "not_authenticated") << status;
  }
  // This must stay ahead of the 500 case, which writes this very text to the same log. A rejected
  // sign-in is answered with a fixed code and not logged as a failed submit.
  EXPECT_EQ(log.text().find("Inbox submit failed"), std::string::npos);

  // At 306 characters the body is past the 160 at which the list command cuts, yet here it is
  // logged whole, while the caller gets only the status.
  const std::string body = std::string(300, 'z') + "\"tail\"";
  svc.reply("POST", "/bridge/inbox", 500, body, "text/plain");
  EXPECT_EQ(app.call("submit_to_inbox", args).text, "Server error: HTTP 500");
  EXPECT_NE(log.text().find("error|Inbox submit failed (500): " + body + "\n"), std::string::npos);

  svc.reply("POST", "/bridge/inbox", 200, R"({"id":"x"})");
  EXPECT_EQ(app.call("submit_to_inbox", args).text, "Parse error: error decoding response body");
  // With status 200 the broken body becomes an error of its own. Only its start is compared, as
  // the rest describes the transport failure.
  serve_broken(svc, "/bridge/inbox", 200);
  Answer a = app.call("submit_to_inbox", args);
  EXPECT_EQ(a.text.rfind("Parse error: error reading response body: ", 0), 0u) << a.text;

  // An argument that lacks its inner field and an argument that is missing altogether give
  // different messages.
  EXPECT_EQ(app.call("submit_to_inbox", {{"payload", json::object()}}).text,
            "invalid args `payload` for command `submit_to_inbox`: missing field `payload`");
  EXPECT_EQ(app.call("submit_to_inbox").text,
            "invalid args `payload` for command `submit_to_inbox`: command submit_to_inbox missing required key "
            "payload");

  svc.clear_requests();
  app.state.auth_token.set(std::nullopt);
  EXPECT_EQ(app.call("submit_to_inbox", args).text, "Not authenticated \u2014 call save_api_key first");
  EXPECT_TRUE(svc.requests().empty());
}
