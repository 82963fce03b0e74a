// Usage events: sent with the session when there is one, and never a failure
// on the service's account.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fake_service/fake_service.h"
#include "test_app.h"

using namespace corvane;
using namespace corvane::testing;

// The statuses run from success to redirect and server error, and the reply is never JSON, yet
// each call answers null. Missing or null properties are sent as {}, while an array or plain text
// goes out unchanged, and an empty event name is accepted. The providers and source are added by
// the command.
TEST(Analytics, EventBodyAndNullWhateverTheServiceAnswers) {
  struct Case {
    json args;
    int status;
    const char* body;  // the request body sent
  };
  const std::vector<Case> cases = {
      {{{"eventName", "chat_opened"}}, 500,
       R"({"eventName":"chat_opened","properties":{},"providers":["appizer"],"source":"desktop"})"},
      {{{"eventName", "chat_opened"}, {"properties", nullptr}}, 200,
       R"({"eventName":"chat_opened","properties":{},"providers":["appizer"],"source":"desktop"})"},
      {{{"eventName", "file_uploaded"}, {"properties", {{"size", 12}, {"kind", "pdf"}}}}, 401,
       R"({"eventName":"file_uploaded","properties":{"kind":"pdf","size":12},"providers":["appizer"],"source":"desktop"})"},
      {{{"eventName", ""}, {"properties", {1, "two"}}}, 204,
       R"({"eventName":"","properties":[1,"two"],"providers":["appizer"],"source":"desktop"})"},
      {{{"eventName", "e"}, {"properties", "text"}}, 302,
       R"({"eventName":"e","properties":"text","providers":["appizer"],"source":"desktop"})"},
  };
  for (const auto& c : cases) {
    fake::FakeService svc;
    svc.reply("POST", "/app/analytics/track", c.status, "<html>not json</html>", "text/html");
    // Each case has a service of its own, so the address must be set again before the call; the
    // old one belongs to a service already gone.
    setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
    TestApp app;
    app.state.auth_token.set("tok");
    Answer a = app.call("track_analytics", c.args);
    EXPECT_TRUE(a.ok) << c.body << ": " << a.text;
    EXPECT_EQ(a.text, "null");
    auto sent = svc.requests_to("/app/analytics/track");
    ASSERT_EQ(sent.size(), 1u);
    // Compared as text, so sorted keys are part of the check: size and kind are given in that
    // order and sent as kind, size.
    EXPECT_EQ(sent[0].body, c.body);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
  }
}

TEST(Analytics, NullWithoutSessionOrService) {
  fake::FakeService svc;
  svc.reply("POST", "/app/analytics/track", 200, "{}");
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  TestApp app;
  Answer signed_out = app.call("track_analytics", {{"eventName", "chat_opened"}});
  EXPECT_TRUE(signed_out.ok);
  EXPECT_EQ(signed_out.text, "null");
  // The reply set above would have been a success, so only the empty request list shows that a
  // signed-out call sends nothing.
  EXPECT_TRUE(svc.requests().empty());

  // The event name is the one thing that can fail the call.
  Answer missing = app.call("track_analytics", {{"properties", json::object()}});
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.text,
            "invalid args `eventName` for command `track_analytics`: command track_analytics missing required key "
            "eventName");

  // With a token the call gets past the signed-out case and really tries to connect, which fails
  // on port 1.
  app.state.auth_token.set("tok");
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  Answer down = app.call("track_analytics", {{"eventName", "chat_opened"}});
  EXPECT_TRUE(down.ok) << down.text;
  EXPECT_EQ(down.text, "null");
  // A token that cannot form a header is no failure either.
  app.state.auth_token.set("a\nb");
  EXPECT_EQ(app.call("track_analytics", {{"eventName", "chat_opened"}}).text, "null");
}
