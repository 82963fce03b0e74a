// Managed bot requests against the stand-in service: the request body, the
// refusals the page acts on, and polling a filed request.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

using Bots = SignedInApp;

// Leaves out the optional functionalityDescriptor and confirmQuantityIncrease, so whatever uses it
// also runs with their defaults. The role list is empty but present, because a call without
// roleSlugs is refused as an argument error.
const json kMinimal{{"name", "Nova"}, {"suggestedUsername", "nova_bot"}, {"roleSlugs", json::array()}};

}  // namespace

// The body is compared as exact text, so a member in another place, or one sent as null instead of
// being left out, fails the test.
TEST(BotRequests, RequestBodyHoldsTheGivenMembersInKeyOrder) {
  struct Case {
    json args;
    const char* body;
  };
  // The name goes out twice, as agentName and suggestedName, with its blanks kept. A null
  // functionalityDescriptor is left out like an absent one, while an empty one is sent as "". A
  // null or absent confirmQuantityIncrease is sent as false.
  const std::vector<Case> cases = {
      {kMinimal,
       R"({"agentName":"Nova","confirmQuantityIncrease":false,"roleSlugs":[],"suggestedName":"Nova",)"
       R"("suggestedUsername":"nova_bot"})"},
      {{{"name", " Nova "},
        {"suggestedUsername", ""},
        {"roleSlugs", {"writer", "coder"}},
        {"functionalityDescriptor", ""},
        {"confirmQuantityIncrease", true}},
       R"({"agentName":" Nova ","confirmQuantityIncrease":true,"functionalityDescriptor":"","roleSlugs":["writer",)"
       R"("coder"],"suggestedName":" Nova ","suggestedUsername":""})"},
      {{{"name", "N"}, {"suggestedUsername", "u"}, {"roleSlugs", {"r"}}, {"functionalityDescriptor", nullptr},
        {"confirmQuantityIncrease", nullptr}},
       R"({"agentName":"N","confirmQuantityIncrease":false,"roleSlugs":["r"],"suggestedName":"N","suggestedUsername":"u"})"},
  };
  for (const auto& c : cases) {
    // A new app and service for each case, so the request list checked below holds this call
    // alone.
    Bots t;
    t.answer("POST", 201, R"({"ok":true,"request":{"id":"r1"}})");
    Answer a = t.app.call("request_managed_bot_agent", c.args);
    EXPECT_TRUE(a.ok) << a.text;
    EXPECT_EQ(a.text, R"({"ok":true,"request":{"id":"r1"}})");
    auto sent = t.svc.requests_to("/app/managed-bots/requests");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, c.body);
    EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");
  }
}

// The error text doubles as a code for the page: TELEGRAM_REQUIRED, or QUANTITY_CONFIRM with the
// current and the required quantity. Other refusals show the service's own error text or a fixed
// sentence.
TEST(BotRequests, RefusalsBecomeTheTextsThePageRecognises) {
  struct Case {
    int status;
    const char* body;
    const char* expected;
  };
  // The Telegram flag wins over the quantity flag, and both win over "error". A flag counts when
  // it is the JSON value true; "true" and 1 do not. A quantity must be an integer that fits 64
  // signed bits, otherwise current falls back to 0 and required to 1: 3.0, 4e0, "3" and
  // 9223372036854775808 all fall back, while -2 is kept. An empty "error" stays an empty text; a
  // null or missing one gives the fixed sentence.
  const std::vector<Case> cases = {
      {402, R"({"requires_telegram_link":true,"requires_quantity_confirmation":true,"error":"link first"})",
       "TELEGRAM_REQUIRED"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":2,"required_quantity":3})",
       "QUANTITY_CONFIRM:2:3"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":3,"required_quantity":4,"error":"x"})",
       "QUANTITY_CONFIRM:3:4"},
      {409, R"({"requires_quantity_confirmation":true})", "QUANTITY_CONFIRM:0:1"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":3.0})", "QUANTITY_CONFIRM:0:1"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":"3","required_quantity":null})",
       "QUANTITY_CONFIRM:0:1"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":-2,"required_quantity":-5})",
       "QUANTITY_CONFIRM:-2:-5"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":4e0,"required_quantity":9223372036854775807})",
       "QUANTITY_CONFIRM:0:9223372036854775807"},
      {409, R"({"requires_quantity_confirmation":true,"current_quantity":9223372036854775808})",
       "QUANTITY_CONFIRM:0:1"},
      {402, R"({"requires_telegram_link":false,"requires_quantity_confirmation":false,"error":"no"})", "no"},
      {400, R"({"requires_telegram_link":"true"})", "Failed to create agent"},
      {400, R"({"requires_telegram_link":1,"requires_quantity_confirmation":"true","error":""})", ""},
      {400, R"({"error":"Name taken"})", "Name taken"},
      {400, R"({"error":""})", ""},
      {422, R"({"error":null})", "Failed to create agent"},
      {500, "<html>Internal Server Error</html>", "Failed to create agent"},
      {502, "", "Failed to create agent"},
  };
  for (const auto& c : cases) {
    Bots t;
    t.answer("POST", c.status, c.body);
    Answer a = t.app.call("request_managed_bot_agent", kMinimal);
    EXPECT_FALSE(a.ok) << c.body;
    EXPECT_EQ(a.text, c.expected) << c.body;
  }
}

// The flags that turn a refusal into a code mean nothing under a 2xx status: the body is handed
// back as it is.
TEST(BotRequests, SuccessAnswersTheServiceJsonWithoutLookingAtFlags) {
  struct Case {
    int status;
    const char* body;
    const char* expected;
  };
  // A body that cannot be read, or an empty one, becomes null and the call still succeeds. Polling
  // differs here: it reports a parse error for the same bodies.
  const std::vector<Case> cases = {
      {200, "not json", "null"},
      {204, "", "null"},
      {201, R"({"request_id":"r1","status":"pending"})", R"({"request_id":"r1","status":"pending"})"},
      {200, R"({"requires_telegram_link":true})", R"({"requires_telegram_link":true})"},
  };
  for (const auto& c : cases) {
    Bots t;
    t.answer("POST", c.status, c.body);
    Answer a = t.app.call("request_managed_bot_agent", kMinimal);
    EXPECT_TRUE(a.ok) << c.body << ": " << a.text;
    EXPECT_EQ(a.text, c.expected);
  }
}

TEST(BotRequests, PollRelaysWhateverTheServiceHolds) {
  struct Case {
    int status;
    const char* body;
    bool ok;
    const char* expected;
  };
  // A JSON null is a valid answer and differs from an empty body, which is a parse error. For the
  // 404 the service's "error" text is dropped and the status alone is reported.
  const std::vector<Case> cases = {
      {200, R"({"status":"completed","team_agent":{"id":"a"}})", true, R"({"status":"completed","team_agent":{"id":"a"}})"},
      {200, R"("pending")", true, R"("pending")"},
      {200, "null", true, "null"},
      {200, "<html>", false, "Parse error: error decoding response body"},
      {200, "", false, "Parse error: error decoding response body"},
      {404, R"({"error":"gone"})", false, "API error: HTTP 404"},
  };
  for (const auto& c : cases) {
    Bots t;
    t.answer("GET", c.status, c.body);
    // The blank in the id makes the escaping visible: it must reach the path as %20, so the id
    // stays one segment.
    Answer a = t.app.call("poll_managed_bot_request", {{"requestId", "r 1"}});
    EXPECT_EQ(a.ok, c.ok) << c.body;
    EXPECT_EQ(a.text, c.expected) << c.body;
    EXPECT_EQ(t.last_target(), "/app/managed-bots/requests/r%201");
  }
}

TEST(BotRequests, SignedOutBadArgumentsAndUnreachableService) {
  Bots t;
  // The token stays cleared for the next four calls. The first two have good arguments and stop at
  // the token test; the other two show that argument errors are found before it.
  t.app.state.auth_token.set(std::nullopt);
  EXPECT_EQ(t.app.call("request_managed_bot_agent", kMinimal).text, "not_authenticated");
  EXPECT_EQ(t.app.call("poll_managed_bot_request", {{"requestId", "r"}}).text, "not_authenticated");
  Answer no_roles = t.app.call("request_managed_bot_agent", {{"name", "N"}, {"suggestedUsername", "u"}});
  EXPECT_EQ(no_roles.text,
            "invalid args `roleSlugs` for command `request_managed_bot_agent`: command request_managed_bot_agent "
            "missing required key roleSlugs");
  // A copy of good arguments with one value of the wrong type, so the error can come from that key
  // alone.
  json wrong = kMinimal;
  wrong["confirmQuantityIncrease"] = "yes";
  // rfind with position 0 matches at the start of the text only, so this compares the beginning
  // and leaves the rest of the message open.
  EXPECT_EQ(t.app.call("request_managed_bot_agent", wrong).text.rfind(
                "invalid args `confirmQuantityIncrease` for command `request_managed_bot_agent`: ", 0),
            0u);
  EXPECT_TRUE(t.svc.requests().empty());

  // A loopback port where no listener is expected, so connecting fails. The token has to be set
  // again first, or both calls would end at not_authenticated without trying the network.
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  t.app.state.auth_token.set("tok");
  EXPECT_EQ(t.app.call("request_managed_bot_agent", kMinimal).text.rfind("Network error: ", 0), 0u);
  EXPECT_EQ(t.app.call("poll_managed_bot_request", {{"requestId", "r"}}).text.rfind("Network error: ", 0), 0u);
}
