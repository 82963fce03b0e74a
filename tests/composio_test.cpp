// Connected apps against the stand-in service: the toolkit catalogue read
// from camelCase and written in snake_case, details, connect, disconnect and
// rename with the service's refusals.
#include <gtest/gtest.h>

#include <cstdlib>

#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

using Apps = SignedInApp;

// The first two members are what the service answers, the last two what the command must return.
// On success the expected text is serialized JSON, so a string keeps its quotes; on failure it is
// the bare message.
struct Case {
  int status;
  std::string body;
  bool ok;
  std::string expected;
};

// Each case gets its own app and service, so no canned answer or recorded request carries over to
// the next.
void run_cases(const char* command, const json& args, const char* method, const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    Apps t;
    // A body starting with "<" is sent as HTML. Everything else, even "not json" or an empty body,
    // is labelled JSON, so those rows exercise the body and not a mismatched content type.
    t.answer(method, c.status, c.body, c.body.rfind("<", 0) == 0 ? "text/html" : "application/json");
    Answer a = t.app.call(command, args);
    // Carried into both checks, since the rows share one loop and a failure would otherwise not
    // say which answer caused it.
    std::string where = std::string(command) + " answered " + std::to_string(c.status) + " " + c.body;
    EXPECT_EQ(a.ok, c.ok) << where << ": " << a.text;
    EXPECT_EQ(a.text, c.expected) << where;
  }
}

// The one expected output for two input shapes, object and positional array. Optional members left
// out of the input appear as null, and the comparison is on text, so the order of the keys matters
// as well.
const std::string kSlackToolkit =
    R"({"slug":"slack","name":null,"logo":null,"description":null,"is_connected":true,"connected_accounts":[)"
    R"({"id":"ca1","toolkit_slug":null,"toolkit_name":null,"toolkit_logo_url":null,"status":null,)"
    R"("connected_at":null,"display_label":"Work"}]})";

}  // namespace

TEST(ComposioApps, ToolkitListIsRenamedOrEmptied) {
  // Leaves out every optional member, which is what makes the nulls in the expected text
  // meaningful. It is also reused as the valid neighbour of a broken toolkit.
  const std::string one = R"({"slug":"slack","isConnected":true,"connectedAccounts":[{"id":"ca1","displayLabel":"Work"}]})";
  // Only the camelCase spelling is read: with isConnected false and is_connected true, the result
  // is false, and an account's toolkit_slug "x" alone gives null. Unknown members such as extra
  // are dropped. Valid JSON of the wrong shape succeeds with an empty list, while a body that is
  // not JSON or a 500 status is an error, even when the 500 carries a readable list.
  run_cases("list_composio_toolkits", json::object(), "GET",
            {
                {200, R"({"toolkits":[)" + one + "]}", true, "[" + kSlackToolkit + "]"},
                {200, R"({"toolkits":[["slack",null,null,null,true,[["ca1",null,null,null,null,null,"Work"]]]]})", true,
                 "[" + kSlackToolkit + "]"},
                {200,
                 R"({"toolkits":[{"slug":"gh","name":"GitHub","logo":"https://l/gh.png","description":"Code",)"
                 R"("isConnected":false,"connectedAccounts":[],"is_connected":true,"extra":1}]})",
                 true,
                 R"([{"slug":"gh","name":"GitHub","logo":"https://l/gh.png","description":"Code","is_connected":false,)"
                 R"("connected_accounts":[]}])"},
                {200,
                 R"({"toolkits":[{"slug":"gh","isConnected":true,"connectedAccounts":[{"id":"c","toolkit_slug":"gh",)"
                 R"("toolkitSlug":"gh2","toolkitName":"GitHub","toolkitLogoUrl":"u","status":"ACTIVE",)"
                 R"("connectedAt":"2026-01-01","displayLabel":null}]}]})",
                 true,
                 R"([{"slug":"gh","name":null,"logo":null,"description":null,"is_connected":true,"connected_accounts":[)"
                 R"({"id":"c","toolkit_slug":"gh2","toolkit_name":"GitHub","toolkit_logo_url":"u","status":"ACTIVE",)"
                 R"("connected_at":"2026-01-01","display_label":null}]}])"},
                {200, R"({"toolkits":[{"slug":"a","isConnected":true,"connectedAccounts":[{"id":"c","toolkit_slug":"x"}]}]})",
                 true,
                 R"([{"slug":"a","name":null,"logo":null,"description":null,"is_connected":true,"connected_accounts":[)"
                 R"({"id":"c","toolkit_slug":null,"toolkit_name":null,"toolkit_logo_url":null,"status":null,)"
                 R"("connected_at":null,"display_label":null}]}])"},
                // One toolkit that does not read empties the whole list.
                {200, R"({"toolkits":[)" + one + R"(,{"slug":"b","isConnected":false}]})", true, "[]"},
                {200, R"({"toolkits":[{"slug":"b","is_connected":false,"connectedAccounts":[]}]})", true, "[]"},
                {200, R"({"toolkits":[{"slug":"b","isConnected":false,"connectedAccounts":null}]})", true, "[]"},
                {200, R"({"toolkits":[{"slug":"b","isConnected":true,"connectedAccounts":[{"displayLabel":"x"}]}]})", true,
                 "[]"},
                {200, R"({"toolkits":[{"slug":"b","isConnected":"true","connectedAccounts":[]}]})", true, "[]"},
                {200, R"({"toolkits":null})", true, "[]"},
                {200, R"({"toolkits":{}})", true, "[]"},
                {200, R"({"items":[]})", true, "[]"},
                {200, "<html>", false, "Parse error: error decoding response body"},
                {500, R"({"toolkits":[]})", false, "API error: HTTP 500"},
            });
}

TEST(ComposioApps, ToolkitDetailsEncodeTheSlugAndRelayTheAnswer) {
  Apps t;
  t.answer("GET", 200, R"({"slug":"team chat","tools":[{"b":1,"a":2}]})");
  Answer a = t.app.call("get_composio_toolkit_details", {{"toolkitSlug", "team chat"}});
  EXPECT_TRUE(a.ok);
  // The answer is parsed and written again, not copied byte for byte: the tool's keys arrive as b,
  // a and leave as a, b.
  EXPECT_EQ(a.text, R"({"slug":"team chat","tools":[{"a":2,"b":1}]})");
  // The space in the slug must become %20 in the query, not a plus sign.
  EXPECT_EQ(t.last_target(), "/app/composio/toolkit-details?toolkit=team%20chat");

  // Any JSON is relayed, even a bare array. On a 404 the service's own error text is not used,
  // only the status, unlike connect, disconnect and rename.
  run_cases("get_composio_toolkit_details", {{"toolkitSlug", "x"}}, "GET",
            {
                {200, "[]", true, "[]"},
                {200, "not json", false, "Parse error: error decoding response body"},
                {404, R"({"error":"unknown toolkit"})", false, "API error: HTTP 404"},
            });
}

TEST(ComposioApps, ConnectAsksForALinkBackToUs) {
  Apps t;
  t.answer("POST", 200, R"({"redirectUrl":"https://connect.example/x?y=1"})");
  Answer a = t.app.call("connect_composio_app", {{"toolkitSlug", "git hub"}});
  EXPECT_TRUE(a.ok);
  // The result is a JSON string, so the quotes are part of the text.
  EXPECT_EQ(a.text, R"("https://connect.example/x?y=1")");
  auto sent = t.svc.requests_to("/app/composio/connect");
  // Fatal, because the next lines index the first request and would read past the end of an empty
  // list.
  ASSERT_EQ(sent.size(), 1u);
  // The slug goes into the JSON body as it is, with its space, whereas the details command encodes
  // it for a query.
  EXPECT_EQ(sent[0].body, R"({"platform":"desktop","redirect_scheme":"corvane","toolkit":"git hub"})");
  EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok");

  // Success needs a 2xx status and a string redirectUrl; an empty string counts, but null or an
  // array does not. A 200 with HTML gives the same message as a missing link, not a parse error.
  // On a refusal a string error is passed on even when empty, while a non-string error or an
  // unreadable body falls back to the fixed message, and a redirectUrl sent with a 400 is ignored.
  run_cases("connect_composio_app", {{"toolkitSlug", "slack"}}, "POST",
            {
                {200, R"({"redirectUrl":""})", true, R"("")"},
                {201, R"({"redirectUrl":"u","error":"ignored"})", true, R"("u")"},
                {200, R"({"url":"https://x"})", false, "No redirect URL returned"},
                {200, R"({"redirectUrl":null})", false, "No redirect URL returned"},
                {200, R"({"redirectUrl":["u"]})", false, "No redirect URL returned"},
                {200, R"("https://x")", false, "No redirect URL returned"},
                {200, "<html>", false, "No redirect URL returned"},
                {204, "", false, "No redirect URL returned"},
                {400, R"({"error":"x"})", false, "x"},
                {422, R"({"error":""})", false, ""},
                {400, R"({"error":false,"redirectUrl":"u"})", false, "Failed to create connection link"},
                {500, "<html>Internal Server Error</html>", false, "Failed to create connection link"},
            });
}

TEST(ComposioApps, DisconnectAndRenameSendTheAccountAndReportRefusals) {
  // One row per command, holding the request it must send and, in fixed, the message used when a
  // refusal carries no usable error string.
  struct Spec {
    const char* command;
    json args;
    const char* path;
    const char* body;
    const char* fixed;
  };
  // The display name has outer spaces and inner quotes to show that it is sent untrimmed, with
  // only JSON escaping applied.
  const std::vector<Spec> specs = {
      {"disconnect_composio_app", {{"connectedAccountId", "ca 1"}}, "/app/composio/disconnect",
       R"({"connectedAccountId":"ca 1"})", "Failed to disconnect app"},
      {"rename_composio_app", {{"connectedAccountId", "ca 1"}, {"displayName", "  Work \"main\" "}},
       "/app/composio/rename", R"({"connectedAccountId":"ca 1","displayName":"  Work \"main\" "})",
       "Failed to rename connection"},
  };
  for (const auto& s : specs) {
    Apps t;
    // A success status is enough: the body is not JSON, yet the command must still answer null.
    t.answer("POST", 200, "not json");
    Answer a = t.app.call(s.command, s.args);
    EXPECT_TRUE(a.ok) << s.command << ": " << a.text;
    EXPECT_EQ(a.text, "null");
    auto sent = t.svc.requests_to(s.path);
    ASSERT_EQ(sent.size(), 1u) << s.command;
    EXPECT_EQ(sent[0].body, s.body);

    // An empty error string is kept as the answer, while a body with only message, or with HTML,
    // gives the fixed text.
    run_cases(s.command, s.args, "POST",
              {
                  {204, "", true, "null"},
                  {404, R"({"error":"Connection not found"})", false, "Connection not found"},
                  {400, R"({"error":""})", false, ""},
                  {400, R"({"message":"no"})", false, s.fixed},
                  {500, "<html>Internal Server Error</html>", false, s.fixed},
              });
  }
}

TEST(ComposioApps, SignedOutAndUnreachableService) {
  // Every call has complete arguments, so the only thing that can stop it is the sign-in state or
  // the network.
  const std::vector<std::pair<const char*, json>> calls = {
      {"list_composio_toolkits", json::object()},
      {"get_composio_toolkit_details", {{"toolkitSlug", "s"}}},
      {"connect_composio_app", {{"toolkitSlug", "s"}}},
      {"disconnect_composio_app", {{"connectedAccountId", "c"}}},
      {"rename_composio_app", {{"connectedAccountId", "c"}, {"displayName", "d"}}},
  };
  Apps t;
  t.app.state.auth_token.set(std::nullopt);
  for (const auto& [name, args] : calls) EXPECT_EQ(t.app.call(name, args).text, "not_authenticated") << name;
  // The token is still absent, yet the missing key is what gets reported: arguments are read
  // before the sign-in check.
  EXPECT_EQ(t.app.call("rename_composio_app", {{"connectedAccountId", "c"}}).text,
            "invalid args `displayName` for command `rename_composio_app`: command rename_composio_app missing "
            "required key displayName");
  // Both refusals must happen locally, before anything is sent.
  EXPECT_TRUE(t.svc.requests().empty());

  // Points the already built app at a port where no service is expected to listen, so the new base
  // URL has to be picked up at call time. The final 1 makes setenv replace an existing value.
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  // Signing in again is needed to get past the not_authenticated answer and reach the network.
  t.app.state.auth_token.set("tok");
  for (const auto& [name, args] : calls) {
    Answer a = t.app.call(name, args);
    EXPECT_FALSE(a.ok) << name;
    // Only the prefix is compared, because the rest of the message comes from the failed
    // connection and may vary.
    EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << name << ": " << a.text;
  }
}
