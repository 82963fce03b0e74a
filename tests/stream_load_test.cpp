// Long streams never keep short commands waiting: four streams stay open
// while fifty pass-through calls go through the dispatcher and complete.
#include <gtest/gtest.h>

#include "stream_helpers.h"

using namespace corvane;
using namespace corvane::testing;

// Holds four streams open on a four-worker Runtime, then sends fifty requests through the same
// dispatcher and requires each to be answered while the streams still run. The order carries the
// proof: the calls start only after the service has seen all four stream requests, and the streams
// are checked as unanswered before they are cancelled. The last part ends each stream by its
// request id and expects null, with nothing sent to the page.
TEST(StreamLoad, FourOpenStreamsLeaveRoomForFiftyPassThroughCalls) {
  AppState state;
  ShellDouble shell;
  // As many workers as there are streams: streams that took a worker each
  // would leave none for the calls.
  Runtime runtime(4);
  App app{state, shell, runtime};
  Dispatcher dispatcher(app, all_commands());
  fake::FakeService svc;  // goes before the runtime waits for its tasks
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  state.auth_token.set("tok");

  fake::StreamScript silent;
  silent.hold_open = true;
  for (const char* path : {"/app/tasks/stream", "/app/gleanwire/stream", "/app/quick-chat",
                           "/app/quick-chat/conversations/c1/stream"}) {
    fake::serve_event_stream(svc, path == std::string("/app/quick-chat") ? "POST" : "GET", path, silent);
  }
  // Echoes the path, so that each answer below can be matched to the call that asked for it.
  svc.on("GET", "/app/tasks/[0-9]+", [](const httplib::Request& req, httplib::Response& res) {
    res.set_content(json{{"path", req.path}}.dump(), "application/json");
  });

  std::vector<std::shared_future<Answer>> streams = {
      start_call(dispatcher, "tasks_stream", {{"requestId", "s1"}}),
      start_call(dispatcher, "gleanwire_stream", {{"requestId", "s2"}}),
      start_call(dispatcher, "quick_chat_stream", {{"requestId", "s3"}, {"body", json::object()}}),
      start_call(dispatcher, "quick_chat_live_stream", {{"requestId", "s4"}, {"conversationId", "c1"}}),
  };
  for (const char* path : {"/app/tasks/stream", "/app/gleanwire/stream", "/app/quick-chat",
                           "/app/quick-chat/conversations/c1/stream"}) {
    ASSERT_TRUE(svc.wait_for_request(path)) << path;
  }

  std::vector<std::shared_future<Answer>> calls;
  for (int i = 0; i < 50; ++i) {
    std::string path = "/app/tasks/" + std::to_string(i);
    calls.push_back(start_call(dispatcher, "tasks_request", {{"args", {{"method", "GET"}, {"path", path}}}}));
  }
  for (int i = 0; i < 50; ++i) {
    // The limit applies to each wait in turn, all calls having been started already; it bounds a
    // hang and measures no speed.
    ASSERT_TRUE(answered_within(calls[i], 20000)) << "call " << i << " waited behind the streams";
    EXPECT_EQ(calls[i].get().text, R"({"status":200,"json":{"path":"/app/tasks/)" + std::to_string(i) + "\"}}");
  }
  // A zero wait only looks. Had a stream ended by now, the calls would not have been competing
  // with four open ones.
  for (const auto& s : streams) EXPECT_FALSE(answered_within(s, 0)) << "a stream ended early";

  dispatcher.dispatch(Call{"tasks_stream_cancel", {{"requestId", "s1"}}}, [](bool, const std::string&) {});
  dispatcher.dispatch(Call{"gleanwire_stream_cancel", {{"requestId", "s2"}}}, [](bool, const std::string&) {});
  // Both quick-chat streams are stopped by the same command, so only the id tells s3 from s4.
  dispatcher.dispatch(Call{"quick_chat_cancel", {{"requestId", "s3"}}}, [](bool, const std::string&) {});
  dispatcher.dispatch(Call{"quick_chat_cancel", {{"requestId", "s4"}}}, [](bool, const std::string&) {});
  for (const auto& s : streams) {
    ASSERT_TRUE(answered_within(s, 5000));
    EXPECT_EQ(s.get().text, "null");
  }
  EXPECT_TRUE(shell.events().empty());
}
