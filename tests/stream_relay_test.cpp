// The four stream commands against scripted event streams of the stand-in
// service: events in order, error events, the idle rule and cancelling.
#include <gtest/gtest.h>

#include "live/event_stream.h"
#include "live/event_stream_parser.h"
#include "stream_helpers.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Runs the four stream commands from one table of their differences, so that the rules they share
// can be checked on each of them. A test scripts the service's reply on a path, starts the
// command, and compares the events that reached the ShellDouble and the text the command resolved
// with. Past the argument and sign-in checks a command resolves with null even when the stream
// fails; the failure goes to the page as an "error" event. A cancel leaves its request id in a set
// on AppState, and the relay takes it out when a check finds it.
struct StreamCase {
  std::string command;
  json args;
  std::string method;
  std::string path;
  std::string event;   // the page event
  std::string cancel;  // the cancel command that stops it
  bool idle_rule;
  bool retryable;      // error data carry "retryable"
  SharedIdSet AppState::*cancels;
};

// The order is relied on: the status test picks rows by index and the idle test takes row 2 as the
// sending quick chat. Both quick-chat rows share one cancel command and one set, so equal ids
// there mean the same cancel.
std::vector<StreamCase> all_streams() {
  return {
      {"tasks_stream", {{"requestId", "r1"}}, "GET", "/app/tasks/stream", "tasks-change", "tasks_stream_cancel", true,
       false, &AppState::tasks_stream_cancels},
      {"gleanwire_stream", {{"requestId", "r1"}}, "GET", "/app/gleanwire/stream", "gleanwire-change",
       "gleanwire_stream_cancel", true, false, &AppState::gleanwire_stream_cancels},
      {"quick_chat_stream", {{"requestId", "r1"}, {"body", {{"message", "hi"}}}}, "POST", "/app/quick-chat",
       "quick-chat-stream", "quick_chat_cancel", false, true, &AppState::quick_chat_cancels},
      {"quick_chat_live_stream", {{"requestId", "r1"}, {"conversationId", "conv-1"}}, "GET",
       "/app/quick-chat/conversations/conv-1/stream", "quick-chat-live", "quick_chat_cancel", true, false,
       &AppState::quick_chat_cancels},
  };
}

// Parses data_json and writes it back through the program's own serialiser, so that expected and
// received payloads can be compared as text, whatever spacing or key order the test used.
std::string payload(const std::string& event, const std::string& data_json, const std::string& id = "r1") {
  return to_json_text(StreamEventPayload{id, event, json::parse(data_json)});
}

std::vector<std::string> payloads(const ShellDouble& shell, const std::string& event) {
  std::vector<std::string> out;
  for (const auto& e : shell.events_named(event)) out.push_back(e.payload);
  return out;
}

// Looks without taking the id out, unlike take_id, so a check cannot change what the relay sees
// next.
bool in_set(AppState& state, SharedIdSet AppState::*set, const std::string& id) {
  return (state.*set)->with([&](const auto& ids) { return ids.count(id) != 0; });
}

fake::StreamScript silent_stream() {
  fake::StreamScript s;
  s.hold_open = true;
  return s;
}

using Clock = std::chrono::steady_clock;
long ms_since(Clock::time_point t) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

}  // namespace

class StreamRelay : public ServiceTest {
 protected:
  // Opens `s` on a stream the stand-in holds open without a word, and waits
  // until the relay is reading it.
  std::shared_future<Answer> start_silent(const StreamCase& s) {
    fake::serve_event_stream(svc, s.method, s.path, silent_stream());
    auto running = start_call(app.dispatcher, s.command, s.args);
    EXPECT_TRUE(svc.wait_for_request(s.path));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // streaming by now
    EXPECT_FALSE(answered_within(running, 0));
    return running;
  }
};

TEST_F(StreamRelay, RelaysEveryBlockInArrivalOrderAndResolvesNull) {
  std::string wire = ": hello\n\nevent: ready\ndata: {}\n\n";
  std::vector<std::string> expected;
  for (int i = 0; i < 20; ++i) {
    // Each round is one event and one comment block that gives none. The two data lines are joined
    // with nothing between them, so round 0 yields {"n":0,"s":"é"}; CR LF LF ends the block.
    wire += "event: change\r\ndata: {\"n\":" + std::to_string(i) + ",\r\ndata: \"s\":\"\xC3\xA9\"}\r\n\n: ping\n\n";
  }
  // The plain text is no JSON and arrives as null, while "tail" lacks its closing LF LF and is
  // dropped without an error when the stream ends: 1 + 20 + 1 events in all.
  wire += "data: plain text\n\nevent: tail\ndata: 1";  // the last block never ends
  expected.push_back(payload("ready", "{}"));
  for (int i = 0; i < 20; ++i) expected.push_back(payload("change", "{\"n\":" + std::to_string(i) + ",\"s\":\"\xC3\xA9\"}"));
  expected.push_back(payload("message", "null"));

  for (const auto& c : all_streams()) {
    SCOPED_TRACE(c.command);
    app.shell.clear();
    svc.clear_requests();
    fake::StreamScript script;
    // Uneven small pieces let the cuts fall inside a block, so the relay has to put events
    // together from several reads.
    script.steps = fake::chunk_steps(wire, {1, 2, 3, 5, 8, 13, 1, 1, 21, 34}, 1);
    fake::serve_event_stream(svc, c.method, c.path, script);

    Answer a = app.call(c.command, c.args);
    EXPECT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, "null");
    EXPECT_EQ(payloads(app.shell, c.event), expected);
    EXPECT_EQ(app.shell.events().size(), expected.size());  // nothing under another name
    // A stream that ends by itself leaves nothing in the set that could stop a later one with the
    // same id.
    EXPECT_FALSE(in_set(app.state, c.cancels, "r1"));

    auto reqs = svc.requests_to(c.path);
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, c.method);
    EXPECT_EQ(reqs[0].header("Accept"), "text/event-stream");
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok");
    // Expected on the GET streams too, although they send no body.
    EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  }
}

TEST_F(StreamRelay, QuickChatRequestCarriesTheBodyAndTheProgramHeaders) {
  fake::StreamScript empty;
  fake::serve_event_stream(svc, "POST", "/app/quick-chat", empty);
  // A null body is a value and is sent as the text null; only a missing key is refused. Object
  // keys go out sorted, so z before a becomes a before z.
  const std::vector<std::pair<json, std::string>> bodies = {
      {json(nullptr), "null"},
      {json{{"z", 1}, {"a", {true, "x"}}}, R"({"a":[true,"x"],"z":1})"},
      {json("text"), R"("text")"},
  };
  for (const auto& [body, sent] : bodies) {
    Answer a = app.call("quick_chat_stream", {{"requestId", "q"}, {"body", body}});
    EXPECT_EQ(a.text, "null");
    auto r = svc.requests_to("/app/quick-chat").back();
    EXPECT_EQ(r.body, sent);
    EXPECT_EQ(r.header("X-BF-Platform"), "linux");
    EXPECT_EQ(r.header("X-BF-App-Version"), "0.3.16");
    EXPECT_EQ(r.header("Content-Type"), "application/json");
  }
  EXPECT_TRUE(app.shell.events().empty());
}

TEST_F(StreamRelay, StatusFourHundredAndAboveIsOneErrorEvent) {
  struct Case {
    std::size_t stream;  // index in all_streams()
    int status;
    std::string body;
    std::string data;    // the error event's data
  };
  // Only the sending quick chat, index 2, takes its message from the body: a string under "error"
  // is passed on, even an empty one, and anything else becomes "Request failed". Its retryable
  // flag turns at 500: 499 gives false and 500 gives true. The other streams report the status
  // alone.
  const std::vector<Case> cases = {
      {0, 401, "data: 1\n\n", R"({"error":"HTTP 401"})"},  // the body is not read
      {1, 404, "", R"({"error":"HTTP 404"})"},
      {3, 503, "{\"error\":\"busy\"}", R"({"error":"HTTP 503"})"},
      {2, 500, R"({"error":""})", R"({"error":"","retryable":true})"},
      {2, 404, "<html>gone</html>", R"({"error":"Request failed","retryable":false})"},
      {2, 404, R"({"error":5})", R"({"error":"Request failed","retryable":false})"},
      {2, 499, R"({"error":"slow down"})", R"({"error":"slow down","retryable":false})"},
      {2, 500, R"(["error"])", R"({"error":"Request failed","retryable":true})"},
  };
  auto streams = all_streams();
  for (const auto& c : cases) {
    const StreamCase& s = streams[c.stream];
    SCOPED_TRACE(s.command + " " + std::to_string(c.status));
    app.shell.clear();
    fake::StreamScript script;
    script.status = c.status;
    script.content_type = "application/json";
    if (!c.body.empty()) script.steps.push_back({0, c.body});
    fake::serve_event_stream(svc, s.method, s.path, script);
    // A cancel that waits in the set is not looked at before the stream starts.
    insert_id(*(app.state.*s.cancels), "r1");

    Answer a = app.call(s.command, s.args);
    EXPECT_EQ(a.text, "null");
    EXPECT_EQ(payloads(app.shell, s.event), std::vector<std::string>{payload("error", c.data)});
    // The error path ends before the first cancel check, so the id is still there.
    EXPECT_TRUE(in_set(app.state, s.cancels, "r1"));
    // Taken out by hand, since the 303 stream below uses the same id and would be stopped before
    // its event.
    take_id(*(app.state.*s.cancels), "r1");
  }

  // A 3xx that reaches the relay is the stream.
  fake::StreamScript moved;
  moved.status = 303;
  moved.steps.push_back({0, "data: 1\n\n"});
  fake::serve_event_stream(svc, "GET", "/app/tasks/stream", moved);
  app.shell.clear();
  EXPECT_EQ(app.call("tasks_stream", {{"requestId", "r1"}}).text, "null");
  EXPECT_EQ(payloads(app.shell, "tasks-change"), std::vector<std::string>{payload("message", "1")});
}

TEST_F(StreamRelay, TransportFailuresAreErrorEvents) {
  auto streams = all_streams();
  // Nothing listens on port 1: the request is never answered.
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  for (const auto& s : streams) {
    SCOPED_TRACE(s.command);
    app.shell.clear();
    insert_id(*(app.state.*s.cancels), "r1");
    EXPECT_EQ(app.call(s.command, s.args).text, "null");
    auto events = app.shell.events_named(s.event);
    ASSERT_EQ(events.size(), 1u);
    json p = json::parse(events[0].payload);
    EXPECT_EQ(p["event"], "error");
    EXPECT_EQ(p["data"]["error"].get<std::string>().rfind("Network error: ", 0), 0u) << p.dump();
    EXPECT_EQ(p["data"].contains("retryable"), s.retryable);
    if (s.retryable) EXPECT_EQ(p["data"]["retryable"], true);
    EXPECT_TRUE(in_set(app.state, s.cancels, "r1"));  // untouched
    take_id(*(app.state.*s.cancels), "r1");
  }

  // A connection dropped in the middle of the body, after one whole block.
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  for (const auto& s : streams) {
    SCOPED_TRACE(s.command);
    app.shell.clear();
    fake::StreamScript script;
    // The second block has no LF LF, so "data: 2" must not be relayed when the connection goes.
    script.steps.push_back({0, "event: a\ndata: 1\n\ndata: 2"});
    script.steps.push_back({20, "", true});
    fake::serve_event_stream(svc, s.method, s.path, script);
    EXPECT_EQ(app.call(s.command, s.args).text, "null");
    auto got = payloads(app.shell, s.event);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], payload("a", "1"));
    json err = json::parse(got[1]);
    EXPECT_EQ(err["event"], "error");
    // The prefix tells how far the stream got: a request that is never answered gives "Network
    // error: ", a body that breaks off gives "Stream error: ".
    EXPECT_EQ(err["data"]["error"].get<std::string>().rfind("Stream error: ", 0), 0u) << err.dump();
    EXPECT_EQ(err["data"].contains("retryable"), s.retryable);
  }
}

TEST_F(StreamRelay, SilentStreamsEndWithTheIdleTimeoutExceptTheSendingQuickChat) {
  // Short enough to wait for; TearDown puts the saved value back.
  service_timeouts().stream_idle = Millis(400);
  for (const auto& s : all_streams()) {
    fake::serve_event_stream(svc, s.method, s.path, silent_stream());
  }
  std::vector<std::shared_future<Answer>> running;
  // Taken before the calls start, so the time measured cannot come out shorter than the idle
  // limit.
  auto started = Clock::now();
  for (const auto& s : all_streams()) running.push_back(start_call(app.dispatcher, s.command, s.args));

  auto streams = all_streams();
  for (std::size_t i = 0; i < streams.size(); ++i) {
    const auto& s = streams[i];
    SCOPED_TRACE(s.command);
    if (!s.idle_rule) continue;
    ASSERT_TRUE(answered_within(running[i], 10000));
    EXPECT_EQ(running[i].get().text, "null");
    EXPECT_GE(ms_since(started), 400);
    EXPECT_EQ(payloads(app.shell, s.event),
              std::vector<std::string>{payload("error", R"({"error":"stream idle timeout"})")});
  }
  // The sending quick chat may think for as long as it likes.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  // At least 800 ms, twice the idle limit, have passed without a byte and the call is still
  // running.
  EXPECT_FALSE(answered_within(running[2], 0));
  EXPECT_TRUE(app.shell.events_named("quick-chat-stream").empty());
  // The live stream used the same set and the id r1 too, but it has already ended, so this cancel
  // can only reach the sending one.
  app.call("quick_chat_cancel", {{"requestId", "r1"}});
  ASSERT_TRUE(answered_within(running[2], 5000));
  EXPECT_EQ(running[2].get().text, "null");
  EXPECT_TRUE(app.shell.events_named("quick-chat-stream").empty());
}

TEST_F(StreamRelay, KeepAliveCommentsCountAsData) {
  service_timeouts().stream_idle = Millis(400);
  fake::StreamScript script = silent_stream();
  // A comment every 100 ms keeps the gaps well below the 400 ms limit, though no event comes of
  // it.
  script.keep_alive_ms = 100;
  fake::serve_event_stream(svc, "GET", "/app/tasks/stream", script);
  auto running = start_call(app.dispatcher, "tasks_stream", {{"requestId", "k"}});
  // Three times the limit: without the comments the stream would have ended by now.
  EXPECT_FALSE(answered_within(running, 1200));
  app.call("tasks_stream_cancel", {{"requestId", "k"}});
  ASSERT_TRUE(answered_within(running, 5000));
  EXPECT_EQ(running.get().text, "null");
  EXPECT_TRUE(app.shell.events().empty());
}

TEST_F(StreamRelay, CancelStopsASilentStreamWithinOneWait) {
  for (const auto& s : all_streams()) {
    SCOPED_TRACE(s.command);
    auto running = start_silent(s);

    auto cancelled = Clock::now();
    Answer c = app.call(s.cancel, {{"requestId", "r1"}});
    EXPECT_EQ(c.text, "null");
    // The relay looks every 250 ms; a wide margin for a loaded machine.
    ASSERT_TRUE(answered_within(running, 1000));
    std::printf("[   info   ] %s stopped %ld ms after its cancel\n", s.command.c_str(), ms_since(cancelled));
    EXPECT_EQ(running.get().text, "null");
    EXPECT_FALSE(in_set(app.state, s.cancels, "r1"));  // the check took it out
  }
  EXPECT_TRUE(app.shell.events().empty());
}

// A reload leaves no page to read or cancel the streams the old one opened.
TEST_F(StreamRelay, AStreamEndsWhenThePageThatOpenedItIsReplaced) {
  for (const auto& s : all_streams()) {
    SCOPED_TRACE(s.command);
    auto running = start_silent(s);
    // The stream belongs to the generation that was current when it was opened; the relay notices
    // the change without any cancel.
    app.shell.generation += 1;  // the page loads again
    ASSERT_TRUE(answered_within(running, 1000));
    EXPECT_EQ(running.get().text, "null");
  }
  EXPECT_TRUE(app.shell.events().empty());  // ended quietly: no error reaches the new page

  // A stream the new page opens runs on.
  fake::serve_event_stream(svc, "GET", "/app/tasks/stream", silent_stream());
  auto again = start_call(app.dispatcher, "tasks_stream", {{"requestId", "r2"}});
  ASSERT_TRUE(svc.wait_for_request("/app/tasks/stream"));
  // 600 ms spans two of the relay's 250 ms looks, so a stream wrongly tied to an old generation
  // would have ended.
  EXPECT_FALSE(answered_within(again, 600));
  app.call("tasks_stream_cancel", {{"requestId", "r2"}});
  ASSERT_TRUE(answered_within(again, 1000));
}

TEST_F(StreamRelay, CancelThatArrivesFirstStopsTheStreamAtItsFirstCheck) {
  // The ready block shows the order: it is there to be relayed at once, yet no event may appear
  // because the cancel is checked first.
  fake::StreamScript busy;
  busy.steps.push_back({0, "event: ready\ndata: {}\n\n"});
  busy.hold_open = true;
  fake::serve_event_stream(svc, "GET", "/app/tasks/stream", busy);

  // Cancelled before it ever ran: requested, answered, then ended at once.
  app.call("tasks_stream_cancel", {{"requestId", "early"}});
  // The id waits in the set before the stream exists. The command does not look at it up front,
  // which is why one request is still made, and the first check then uses it up.
  EXPECT_EQ(app.call("tasks_stream", {{"requestId", "early"}}).text, "null");
  EXPECT_EQ(svc.requests_to("/app/tasks/stream").size(), 1u);
  EXPECT_FALSE(in_set(app.state, &AppState::tasks_stream_cancels, "early"));

  // Cancelled while the service is still answering the request.
  busy.header_delay_ms = 400;
  fake::serve_event_stream(svc, "GET", "/app/gleanwire/stream", busy);
  auto running = start_call(app.dispatcher, "gleanwire_stream", {{"requestId", "mid"}});
  // Returns once the request is in, while the headers are held back for 400 ms, so the cancel
  // falls between the two.
  ASSERT_TRUE(svc.wait_for_request("/app/gleanwire/stream"));
  app.call("gleanwire_stream_cancel", {{"requestId", "mid"}});
  ASSERT_TRUE(answered_within(running, 5000));
  EXPECT_EQ(running.get().text, "null");
  EXPECT_TRUE(app.shell.events().empty());
}

TEST_F(StreamRelay, ArgumentsTokenAndConversationId) {
  for (const auto& s : all_streams()) {
    fake::serve_event_stream(svc, s.method, s.path, fake::StreamScript{});
  }
  // Signed out: a command error, no request, no event (before the id is looked at).
  app.state.auth_token.set(std::nullopt);
  for (const auto& s : all_streams()) {
    Answer a = app.call(s.command, s.args);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "not_authenticated") << s.command;
  }
  // This id has no usable character and would give "invalid conversation id" when signed in; the
  // missing token is reported first.
  Answer bad_id = app.call("quick_chat_live_stream", {{"requestId", "r"}, {"conversationId", "/../"}});
  EXPECT_EQ(bad_id.text, "not_authenticated");
  EXPECT_TRUE(svc.requests().empty());
  app.state.auth_token.set("tok");

  EXPECT_EQ(app.call("tasks_stream", json::object()).text,
            "invalid args `requestId` for command `tasks_stream`: command tasks_stream missing required key requestId");
  EXPECT_EQ(app.call("gleanwire_stream", {{"requestId", 5}}).text,
            "invalid args `requestId` for command `gleanwire_stream`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(app.call("quick_chat_stream", {{"requestId", "r"}}).text,
            "invalid args `body` for command `quick_chat_stream`: command quick_chat_stream missing required key body");
  EXPECT_TRUE(svc.requests().empty());

  // Only ASCII letters, digits and "-" of the conversation id reach the path.
  fake::serve_event_stream(svc, "GET", "/app/quick-chat/conversations/.*", fake::StreamScript{});
  // Slashes, dots, "%", "?", "#" and the two bytes of é go and the rest closes up: ab, c, 2F, d
  // and -1 make abc2Fd-1.
  EXPECT_EQ(app.call("quick_chat_live_stream", {{"requestId", "r"}, {"conversationId", "ab/../c%2F?d#\xC3\xA9-1"}}).text,
            "null");
  ASSERT_EQ(svc.requests().size(), 1u);
  EXPECT_EQ(svc.requests()[0].path, "/app/quick-chat/conversations/abc2Fd-1/stream");
  // Nothing is left of this id, so no request is made and the page gets an error event, while the
  // command still resolves with null.
  EXPECT_EQ(app.call("quick_chat_live_stream", {{"requestId", "r"}, {"conversationId", "../%/\xC3\xA9"}}).text, "null");
  EXPECT_EQ(svc.requests().size(), 1u);
  EXPECT_EQ(payloads(app.shell, "quick-chat-live"),
            std::vector<std::string>{payload("error", R"({"error":"invalid conversation id"})", "r")});
}

// A block that never ends is held only up to its ceiling: the stream then
// ends with an error event and the command resolves with null.
TEST_F(StreamRelay, ABlockOverItsCeilingEndsTheStream) {
  fake::StreamScript script;
  // The prefix "data: " puts the second block just past the ceiling with no LF LF in sight. The
  // first block is complete and must still be relayed.
  script.steps = {{0, "event: first\ndata: 1\n\n"}, {0, "data: " + std::string(kMaxEventBlock, 'x')}};
  // The service keeps the connection open, so it is the relay that has to end the stream.
  script.hold_open = true;
  fake::serve_event_stream(svc, "GET", "/app/tasks/stream", script);
  Answer a = app.call("tasks_stream", {{"requestId", "r1"}});
  EXPECT_EQ(a.text, "null");
  EXPECT_EQ(payloads(app.shell, "tasks-change"),
            (std::vector<std::string>{payload("first", "1"),
                                      payload("error", R"({"error":"Stream error: an event block larger than 16 MiB"})")}));
}
