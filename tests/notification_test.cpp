// Desktop notifications: the poll answer's record and result, and the poll
// and acknowledgement commands against the stand-in service.
#include <gtest/gtest.h>

#include "fake_service/fake_service.h"
#include "service/notification_records.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// The result the page would get for this answer body, or "fail: {reader's words}".
std::string poll_result_of(const std::string& body) {
  // Runs the reader and the mapping directly, without app or service, so the reader's own message
  // can be seen. Through the command it is replaced by one general parse error.
  auto r = read_text<DesktopNotifPollResponse>(body);
  if (!r) return "fail: " + r.error();
  return to_json_text(make_poll_result(std::move(*r)));
}

// The payload's keys are written z before a. The payload is kept as a value tree, so it comes back
// with a first, while the notification's own members keep the order seen here.
const std::string kNote =
    R"({"id":"n1","type":"task_done","title":"Done","message":"All good","payload":{"z":1,"a":[true]},"source":"tasks","created_at":"2024-05-01T10:00:00Z"})";

// Adds nothing to the signed-in fixture but a name for the command tests. The record tests need
// neither app nor service and use plain TEST.
class NotifCommands : public SignedInTest {};

}  // namespace

// Covers both the reading rules and the choice of next_cursor, which is settled when the result is
// made.
TEST(NotifRecords, PollAnswerToResult) {
  // A cursor that is given is kept, even an empty one. If it is null or absent, server_time takes
  // its place, and without that the result is "": {"ok":false,"server_time":"T1"} gives "T1". Null
  // or absent notifications become an empty list. Records may also come as arrays in field order,
  // but then with all their elements, so [true,[]] is refused where [true,[],null,null] is read.
  // Unknown members are skipped, while a known one given twice is an error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"ok":true})", R"({"ok":true,"notifications":[],"next_cursor":"","server_time":null})"},
      {R"({"ok":false,"server_time":"T1"})", R"({"ok":false,"notifications":[],"next_cursor":"T1","server_time":"T1"})"},
      {R"({"ok":true,"next_cursor":"C","server_time":"T1"})",
       R"({"ok":true,"notifications":[],"next_cursor":"C","server_time":"T1"})"},
      {R"({"ok":true,"next_cursor":"","server_time":"T1"})",
       R"({"ok":true,"notifications":[],"next_cursor":"","server_time":"T1"})"},
      {R"({"ok":true,"next_cursor":null,"notifications":null,"server_time":"T1"})",
       R"({"ok":true,"notifications":[],"next_cursor":"T1","server_time":"T1"})"},
      {" \r\n\t{\"ok\":true}\n ", R"({"ok":true,"notifications":[],"next_cursor":"","server_time":null})"},
      {R"([true,[],null,null])", R"({"ok":true,"notifications":[],"next_cursor":"","server_time":null})"},
      // A notification is written back whole, its payload as the same value.
      {R"({"ok":true,"notifications":[)" + kNote + "]}",
       R"({"ok":true,"notifications":[{"id":"n1","type":"task_done","title":"Done","message":"All good","payload":{"a":[true],"z":1},"source":"tasks","created_at":"2024-05-01T10:00:00Z"}],"next_cursor":"","server_time":null})"},
      {R"({"ok":true,"notifications":[["n","t","ti","m",null,"s","c"]],"extra":{"deep":[{}]}})",
       R"({"ok":true,"notifications":[{"id":"n","type":"t","title":"ti","message":"m","payload":null,"source":"s","created_at":"c"}],"next_cursor":"","server_time":null})"},
      {R"({"ok":true,"notifications":[{"id":"n","type":"t","title":"ti","message":"m","source":"s","created_at":"c","unknown":[1,{"x":null}]}]})",
       R"({"ok":true,"notifications":[{"id":"n","type":"t","title":"ti","message":"m","payload":null,"source":"s","created_at":"c"}],"next_cursor":"","server_time":null})"},
      // Failures: the reader's words stay inside; the page only ever sees one text.
      {R"({"notifications":[]})", "fail: missing field `ok`"},
      {R"({"ok":null})", "fail: invalid type: null, expected a boolean"},
      {R"({"ok":true,"ok":true})", "fail: duplicate field `ok`"},
      {R"([true,[]])", "fail: invalid length 2, expected struct DesktopNotifPollResponse with 4 elements"},
      {R"({"ok":true,"notifications":[null]})", "fail: invalid type: null, expected struct DesktopNotification"},
      {R"({"ok":true,"notifications":[["n","t","ti","m",null,"s"]]})",
       "fail: invalid length 6, expected struct DesktopNotification with 7 elements"},
      {R"({"ok":true,"notifications":[{"id":"n","type":"t","title":"ti","message":"m","created_at":"c"}]})",
       "fail: missing field `source`"},
      {R"({"ok":true,"notifications":[{"id":"n","type":"t","title":null,"message":"m","source":"s","created_at":"c"}]})",
       "fail: invalid type: null, expected a string"},
      {R"({"ok":true,"notifications":[{"id":"n","id":"m","type":"t","title":"ti","message":"m","source":"s","created_at":"c"}]})",
       "fail: duplicate field `id`"},
      {R"({"ok":true,"next_cursor":5})", "fail: invalid type: integer `5`, expected a string"},
  };
  for (const auto& [body, expected] : cases) {
    std::string got = poll_result_of(body);
    // For a failure just the listed beginning is compared, so anything the reader adds after it is
    // left open. A success must match in full. The macros may stand in an if and else without
    // braces.
    if (expected.rfind("fail: ", 0) == 0) EXPECT_EQ(got.substr(0, expected.size()), expected) << body;
    else EXPECT_EQ(got, expected) << body;
  }
  // Bodies that are no record at all, and a good record followed by more text. That they fail is
  // what counts here, not the wording.
  for (const char* body : {"", "null", "\"x\"", "1", "{\"ok\":true} x"})
    EXPECT_EQ(poll_result_of(body).rfind("fail: ", 0), 0u) << body;

  // Every kind of payload goes back as the value it was.
  for (const char* payload : {"{\"b\":{\"c\":[1,2]}}", "[1,\"two\"]", "\"text\"", "12", "-1.5", "true", "false"}) {
    // The payload is pasted in as raw text, so the reader meets it as the service would send it.
    std::string body = std::string(R"({"ok":true,"notifications":[{"id":"n","type":"t","title":"ti","message":"m","payload":)") +
                       payload + R"(,"source":"s","created_at":"c"}]})";
    // Both sides are parsed before comparing, so key order or white space in the written text
    // makes no difference.
    json written = json::parse(poll_result_of(body));
    EXPECT_EQ(written["notifications"][0]["payload"], json::parse(payload)) << payload;
  }
}

TEST_F(NotifCommands, PollSendsTheCursorAndMapsTheAnswer) {
  // The answer has a server_time but no next_cursor, so the cursor expected below is the server's
  // time, taken over by the mapping.
  svc.reply("POST", "/bridge/desktop/notifications/poll", 200,
            R"({"ok":true,"notifications":[)" + kNote + R"(],"server_time":"2024-05-01T10:00:01Z"})");
  // An absent cursor is sent as an explicit null, not left out, and an empty string stays an empty
  // string. The limit of 50 is not an argument; the command adds it.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), R"({"cursor":null,"limit":50})"},
      {{{"cursor", nullptr}}, R"({"cursor":null,"limit":50})"},
      {{{"cursor", ""}}, R"({"cursor":"","limit":50})"},
      {{{"cursor", "2024-05-01T09:00:00Z"}}, R"({"cursor":"2024-05-01T09:00:00Z","limit":50})"},
  };
  for (const auto& [args, body] : cases) {
    // The service is shared by all the cases, so earlier requests are dropped to let the count of
    // one below speak for this call.
    svc.clear_requests();
    Answer a = app.call("poll_desktop_notifications", args);
    ASSERT_TRUE(a.ok) << a.text;
    EXPECT_EQ(json::parse(a.text)["next_cursor"], "2024-05-01T10:00:01Z");
    EXPECT_EQ(json::parse(a.text)["notifications"][0]["id"], "n1");
    auto reqs = svc.requests_to("/bridge/desktop/notifications/poll");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].body, body);
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  }
  // An argument of the wrong type is refused with the key and the command named.
  EXPECT_EQ(app.call("poll_desktop_notifications", {{"cursor", 3}}).text,
            "invalid args `cursor` for command `poll_desktop_notifications`: invalid type: integer `3`, expected a "
            "string");
}

TEST_F(NotifCommands, PollFailures) {
  // Set up before the first call, so the log lines of the failures below are captured.
  LogText log;
  // Longer than the 160 characters of an error body that are shown: 300 go in, 160 and "..." come
  // out, in the answer and in the log line alike.
  const std::string long_body(300, 'x');
  svc.reply("POST", "/bridge/desktop/notifications/poll", 500, long_body, "text/plain");
  EXPECT_EQ(app.call("poll_desktop_notifications").text,
            "API error: HTTP 500 (" + std::string(160, 'x') + "...)");
  EXPECT_NE(log.text().find("error|Desktop notifications poll failed (500): " + std::string(160, 'x') + "...\n"),
            std::string::npos);

  // A later reply for the same method and path takes the place of the earlier one; the steps below
  // rely on that. An empty error body gets words of its own instead of empty brackets.
  svc.reply("POST", "/bridge/desktop/notifications/poll", 401, "");
  EXPECT_EQ(app.call("poll_desktop_notifications").text, "API error: HTTP 401 (empty response body)");

  svc.reply("POST", "/bridge/desktop/notifications/poll", 200, "<html>oops</html>", "text/html");
  EXPECT_EQ(app.call("poll_desktop_notifications").text, "Parse error: error decoding response body");
  // Valid JSON, but without the required "ok". The page gets the same text as for HTML; the detail
  // about the missing field does not reach it.
  svc.reply("POST", "/bridge/desktop/notifications/poll", 200, R"({"notifications":[]})");
  EXPECT_EQ(app.call("poll_desktop_notifications").text, "Parse error: error decoding response body");

  // Announces 500 bytes, sends the first six and then returns false, which makes the server give
  // up the response. The client has a 200 status and a body that breaks off, which is reported as
  // a reading error and not as a decoding one.
  svc.on("POST", "/bridge/desktop/notifications/poll", [](const httplib::Request&, httplib::Response& res) {
    res.set_content_provider(500, "application/json", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("{\"ok\":", 6);
      return false;
    });
  });
  Answer a = app.call("poll_desktop_notifications");
  // Only the beginning is fixed, since what follows describes the transport failure.
  EXPECT_EQ(a.text.rfind("Parse error: error reading response body: ", 0), 0u) << a.text;

  svc.clear_requests();
  // With the token gone, neither command may send anything. The text differs from the
  // not_authenticated of the bot and pass-through commands, so the two are not interchangeable.
  app.state.auth_token.set(std::nullopt);
  EXPECT_EQ(app.call("poll_desktop_notifications").text, "Not authenticated");
  EXPECT_EQ(app.call("ack_desktop_notifications", {{"ids", {"a"}}}).text, "Not authenticated");
  EXPECT_TRUE(svc.requests().empty());
}

// The acknowledgement's answer has no record of its own: whatever JSON value comes back is passed
// on.
TEST_F(NotifCommands, AcknowledgeHandsBackAnyJson) {
  LogText log;
  // The members are out of order on purpose: the answer is written from a value tree, so they come
  // back sorted by key.
  svc.reply("POST", "/bridge/desktop/notifications/ack", 200, R"({"ok":true,"acked":2,"b":[1],"a":null})");
  Answer a = app.call("ack_desktop_notifications", {{"ids", {"n1", "n2"}}});
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, R"({"a":null,"acked":2,"b":[1],"ok":true})");
  auto reqs = svc.requests_to("/bridge/desktop/notifications/ack");
  ASSERT_EQ(reqs.size(), 1u);
  EXPECT_EQ(reqs[0].body, R"({"ids":["n1","n2"]})");

  svc.reply("POST", "/bridge/desktop/notifications/ack", 200, "\"done\"");
  // An empty list is not short-cut; the request still goes out with "ids":[]. A bare string is as
  // good an answer as an object.
  EXPECT_EQ(app.call("ack_desktop_notifications", {{"ids", json::array()}}).text, "\"done\"");
  // The list still holds the first request, so the newest is taken from its end.
  EXPECT_EQ(svc.requests_to("/bridge/desktop/notifications/ack").back().body, R"({"ids":[]})");

  svc.reply("POST", "/bridge/desktop/notifications/ack", 200, "not json", "text/plain");
  EXPECT_EQ(app.call("ack_desktop_notifications", {{"ids", {"n1"}}}).text, "Parse error: error decoding response body");
  // Unlike a failed poll, this one shows no part of the body and writes no error line to the log,
  // which the check of the log text below confirms.
  svc.reply("POST", "/bridge/desktop/notifications/ack", 500, R"({"error":"boom"})");
  EXPECT_EQ(app.call("ack_desktop_notifications", {{"ids", {"n1"}}}).text, "API error: HTTP 500");
  EXPECT_EQ(log.text().find("error|"), std::string::npos);

  EXPECT_EQ(app.call("ack_desktop_notifications", {{"ids", "n1"}}).text,
            "invalid args `ids` for command `ack_desktop_notifications`: invalid type: string \"n1\", expected a "
            "sequence");
  // An error inside the list also names the position of the element, counted from 0.
  EXPECT_EQ(app.call("ack_desktop_notifications", {{"ids", {1}}}).text,
            "invalid args `ids` for command `ack_desktop_notifications`: invalid type: integer `1`, expected a string "
            "at `[0]`");
  EXPECT_EQ(app.call("ack_desktop_notifications").text,
            "invalid args `ids` for command `ack_desktop_notifications`: command ack_desktop_notifications missing "
            "required key ids");
}
