// The file-store commands against the stand-in service: the exact request
// each sends (path, query, body), what each answer becomes, and the errors.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "fake_service/fake_service.h"
#include "test_support.h"

using namespace corvane;
using corvane::testing::SignedInTest;
using corvane::testing::TestApp;

namespace {

// The service sends `file_size` here as the string "3", while kEntryOut has the number 3. A
// command that passed the service's text through unchanged would fail every comparison with
// kEntryOut.
constexpr const char* kEntry =
    R"({"id":"f1","filename":"a.txt","file_size":"3","file_size_formatted":"3 B","mime_type":"text/plain",)"
    R"("created_at":"2024-05-01T10:00:00Z","is_public":true,"share_url":"https://s/f1","shared_at":"2024-05-02"})";
// The entry as the commands must answer it: same keys, same order, size as a number. The tests
// compare it as text, so a change in key order or spacing of the writer breaks them.
constexpr const char* kEntryOut =
    R"({"id":"f1","filename":"a.txt","file_size":3,"file_size_formatted":"3 B","mime_type":"text/plain",)"
    R"("created_at":"2024-05-01T10:00:00Z","is_public":true,"share_url":"https://s/f1","shared_at":"2024-05-02"})";

// Adds nothing to the signed-in fixture. The `Bearer tok` check in ListQuery relies on the token
// that the base has already set.
class VaultryCommands : public SignedInTest {};

// Captures the raw request target (path and query as sent, still encoded).
fake::Handler capture(std::vector<std::string>& targets, std::mutex& m, int status, std::string body) {
  // The list and the mutex are held by reference, so both must outlive every request this handler
  // serves. Status and body are copied, because the handler runs after capture() has returned and
  // its parameters are gone.
  return [&targets, &m, status, body](const httplib::Request& req, httplib::Response& res) {
    {
      // The handler runs on a thread of the HTTP server, not on the test's thread. The inner block
      // releases the lock before the answer is filled in.
      std::lock_guard l(m);
      targets.push_back(req.target);
    }
    res.status = status;
    res.set_content(body, "application/json");
  };
}

}  // namespace

// The query is compared as raw text, so this fixes the order of the parameters as well as their
// encoding: q, type, dateFrom, dateTo, projectId, limit, offset. The argument `fileType` goes out
// under the name `type`.
TEST_F(VaultryCommands, ListQuery) {
  svc.reply("GET", "/desktop/vaultry/files", 200, R"({"ok":true})");
  struct Case {
    json args;
    const char* query;  // raw, "" for none
  };
  // Null and empty strings are left out, but a single space is a value and goes out as `%20`. Zero
  // is treated differently by the two paging values: `limit` 0 is sent, `offset` 0 is dropped, so
  // both at 0 give just `limit=0`. In the encoded values a plus becomes `%2B` and a slash `%2F`; a
  // bare plus could be read as a space.
  const std::vector<Case> cases = {
      {json::object(), ""},
      {{{"q", "a &"}, {"fileType", "image+png"}, {"dateFrom", "2024-01-01"}, {"dateTo", "2024/12/31"},
        {"projectId", "p 1"}, {"limit", 10}, {"offset", 20}},
       "q=a%20%26&type=image%2Bpng&dateFrom=2024-01-01&dateTo=2024%2F12%2F31&projectId=p%201&limit=10&offset=20"},
      {{{"limit", 0}, {"offset", 0}}, "limit=0"},
      {{{"offset", 5}}, "offset=5"},
      {{{"fileType", "pdf"}, {"limit", 25}, {"offset", 50}}, "type=pdf&limit=25&offset=50"},
      {{{"q", ""}, {"projectId", ""}}, ""},
      {{{"q", " "}}, "q=%20"},
      {{{"q", "é"}}, "q=%C3%A9"},
      {{{"q", nullptr}, {"limit", nullptr}, {"offset", 4294967295u}}, "offset=4294967295"},
  };
  for (const auto& c : cases) {
    // Without this the requests of earlier cases would still be counted and the check for exactly
    // one request would fail from the second case on.
    svc.clear_requests();
    auto a = app.call("list_vaultry_files", c.args);
    ASSERT_TRUE(a.ok) << c.args.dump() << ": " << a.text;
    auto reqs = svc.requests_to("/desktop/vaultry/files");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query, c.query) << c.args.dump();
    EXPECT_EQ(reqs[0].method, "GET");
    EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok");
    EXPECT_EQ(reqs[0].header("Accept"), "application/json");
  }
  // Paging values outside an unsigned 32-bit number are the page's error; nothing is sent.
  svc.clear_requests();
  // 4294967296 is 2^32, one more than the largest offset accepted above. A number in quotes is
  // refused too: "10" is not converted.
  for (json bad : {json(-1), json(2.5), json(4294967296ull), json("10")}) {
    auto a = app.call("list_vaultry_files", {{"limit", bad}});
    EXPECT_FALSE(a.ok);
    // rfind with position 0 can match at the start only, so this is a prefix check. The text after
    // the colon depends on the bad value and is left open.
    EXPECT_EQ(a.text.rfind("invalid args `limit` for command `list_vaultry_files`: ", 0), 0u) << a.text;
  }
  auto a = app.call("list_vaultry_files", {{"q", 5}});
  EXPECT_EQ(a.text, "invalid args `q` for command `list_vaultry_files`: invalid type: integer `5`, expected a string");
  // Covers the four bad limits and the bad `q` together, since the list was last cleared before
  // the loop.
  EXPECT_TRUE(svc.requests().empty());
}

// Checks which part of an answer decides the outcome: first the status, then whether the body can
// be read, and never the value of `ok`.
TEST_F(VaultryCommands, ListAnswers) {
  struct Case {
    int status;
    std::string body;
    bool ok;
    std::string text;
  };
  // Left without its closing brace, so that a case can end it with `}` or add a total first.
  const std::string two = std::string(R"({"ok":true,"files":[)") + kEntry + "," + kEntry + "]";
  // A total from the service is passed on even when it disagrees with the list: two entries with
  // `"total":57` stay at 57. Without one, the number of entries is used, 2 or 0. `"ok":false` is
  // still a success, but a body without `ok` is a parse error. A 404 fails although its body would
  // read well.
  const std::vector<Case> cases = {
      {200, R"({"ok":true})", true, R"({"files":[],"total":0})"},
      {200, two + "}", true, std::string(R"({"files":[)") + kEntryOut + "," + kEntryOut + R"(],"total":2})"},
      {200, two + R"(,"total":57})", true, std::string(R"({"files":[)") + kEntryOut + "," + kEntryOut + R"(],"total":57})"},
      {200, R"({"ok":false,"total":4})", true, R"({"files":[],"total":4})"},
      {200, R"([true,[],5])", true, R"({"files":[],"total":5})"},
      {200, R"({"files":[]})", false, "Parse error: error decoding response body"},
      {200, R"({"ok":true,"files":[{"id":"x"}]})", false, "Parse error: error decoding response body"},
      {200, "not json", false, "Parse error: error decoding response body"},
      {200, "", false, "Parse error: error decoding response body"},
      {404, R"({"ok":true})", false, "API error: HTTP 404"},
      {500, "", false, "API error: HTTP 500"},
  };
  for (const auto& c : cases) {
    // Each round registers the same route again, and the newest answer has to be the one that is
    // served.
    svc.reply("GET", "/desktop/vaultry/files", c.status, c.body);
    auto a = app.call("list_vaultry_files");
    EXPECT_EQ(a.ok, c.ok) << c.body;
    // The text is the result as JSON when the call succeeded and the bare error message when it
    // failed.
    EXPECT_EQ(a.text, c.text) << c.body;
  }
}

TEST_F(VaultryCommands, ShareAndUnshare) {
  std::vector<std::string> targets;
  std::mutex m;
  // `.*` also matches slashes, so the route accepts the first id below whether its slash is seen
  // encoded or decoded.
  svc.on("POST", "/desktop/vaultry/files/.*/share",
         capture(targets, m, 200, std::string(R"({"ok":true,"file":)") + kEntry + "}"));
  // Answers `"ok":false` on purpose: unsharing must still succeed, because the entry under `file`
  // decides and not the flag.
  svc.on("DELETE", "/desktop/vaultry/files/.*/share",
         capture(targets, m, 200, std::string(R"({"ok":false,"file":)") + kEntry + "}"));

  // Slash, question mark and space would each change the meaning of the URL if sent bare: a new
  // path segment, the start of a query, a broken request line. Encoded, the id stays one segment.
  auto shared = app.call("share_vaultry_file", {{"id", "a/b?c d"}});
  ASSERT_TRUE(shared.ok) << shared.text;
  EXPECT_EQ(shared.text, kEntryOut);
  auto unshared = app.call("unshare_vaultry_file", {{"id", "f1"}});
  ASSERT_TRUE(unshared.ok) << unshared.text;
  EXPECT_EQ(unshared.text, kEntryOut);
  // Both calls have their answers by now, and the handler adds its target before it answers, so
  // the list can be read without the lock. The size is asserted first because the next lines index
  // into it.
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets[0], "/desktop/vaultry/files/a%2Fb%3Fc%20d/share");
  EXPECT_EQ(targets[1], "/desktop/vaultry/files/f1/share");
  auto reqs = svc.requests();
  EXPECT_EQ(reqs[0].method, "POST");
  EXPECT_EQ(reqs[0].body, "");
  EXPECT_EQ(reqs[1].method, "DELETE");

  // A missing `file` and a null one are the same case: the answer reads well but holds no entry,
  // which has its own message.
  for (const char* body : {R"({"ok":true})", R"({"ok":true,"file":null})"}) {
    svc.reply("POST", "/desktop/vaultry/files/.*/share", 200, body);
    svc.reply("DELETE", "/desktop/vaultry/files/.*/share", 200, body);
    EXPECT_EQ(app.call("share_vaultry_file", {{"id", "x"}}).text, "No file in response");
    EXPECT_EQ(app.call("unshare_vaultry_file", {{"id", "x"}}).text, "No file in response");
  }
  // Here `ok` is missing, so reading fails before the null `file` is looked at and the message is
  // the parse error instead.
  svc.reply("POST", "/desktop/vaultry/files/.*/share", 200, R"({"file":null})");
  EXPECT_EQ(app.call("share_vaultry_file", {{"id", "x"}}).text, "Parse error: error decoding response body");
  svc.reply("DELETE", "/desktop/vaultry/files/.*/share", 404, "{}");
  EXPECT_EQ(app.call("unshare_vaultry_file", {{"id", "x"}}).text, "API error: HTTP 404");
  EXPECT_EQ(app.call("share_vaultry_file").text,
            "invalid args `id` for command `share_vaultry_file`: command share_vaultry_file missing required key id");
}

TEST_F(VaultryCommands, DeleteOne) {
  std::vector<std::string> targets;
  std::mutex m;
  // `.+` needs at least one character after the slash, so a request that lost its id would not
  // match this route.
  svc.on("DELETE", "/desktop/vaultry/files/.+", capture(targets, m, 204, ""));
  auto a = app.call("delete_vaultry_file", {{"id", "x/é"}});
  ASSERT_TRUE(a.ok) << a.text;
  // The command has no value to return, and its answer is the JSON text `null`.
  EXPECT_EQ(a.text, "null");
  ASSERT_EQ(targets.size(), 1u);
  // The é is two bytes in UTF-8, C3 and A9, and each is encoded by itself.
  EXPECT_EQ(targets[0], "/desktop/vaultry/files/x%2F%C3%A9");
  // The body of a success is not read.
  svc.reply("DELETE", "/desktop/vaultry/files/.+", 200, "not json");
  EXPECT_EQ(app.call("delete_vaultry_file", {{"id", "y"}}).text, "null");
  svc.reply("DELETE", "/desktop/vaultry/files/.+", 404, "");
  EXPECT_EQ(app.call("delete_vaultry_file", {{"id", "y"}}).text, "API error: HTTP 404");
}

// The filter travels in a JSON body on a DELETE to the same path that lists the files, not in the
// query.
TEST_F(VaultryCommands, BulkDelete) {
  svc.reply("DELETE", "/desktop/vaultry/files", 200, R"({"ok":true,"deleted":3})");
  auto a = app.call("bulk_delete_vaultry_files_matching");
  ASSERT_TRUE(a.ok) << a.text;
  EXPECT_EQ(a.text, "3");
  auto b = app.call("bulk_delete_vaultry_files_matching",
                    {{"q", "a b&c"}, {"fileType", ""}, {"dateFrom", "2024-01-01"}, {"dateTo", nullptr}});
  ASSERT_TRUE(b.ok) << b.text;
  auto reqs = svc.requests_to("/desktop/vaultry/files");
  ASSERT_EQ(reqs.size(), 2u);
  EXPECT_EQ(reqs[0].method, "DELETE");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  // All four filter keys are sent even when no argument was given. Missing, null and empty
  // arguments all become an empty string, as `dateTo` and `fileType` show in the second request.
  EXPECT_EQ(reqs[0].body, R"({"filter":{"dateFrom":"","dateTo":"","q":"","type":""}})");
  EXPECT_EQ(reqs[1].body, R"({"filter":{"dateFrom":"2024-01-01","dateTo":"","q":"a b&c","type":""}})");

  // After a success the count is read leniently: anything but a
  // non-negative integer is 0, and only the low 32 bits remain.
  struct Case {
    const char* body;
    const char* count;
  };
  // 4294967297 is 2^32 + 1, so its low 32 bits leave 1. When the key occurs twice the last value
  // wins, giving 8. A body that is not JSON at all counts as 0 too, because by then the deletion
  // has already succeeded.
  for (const Case& c : std::vector<Case>{{R"({"deleted":-1})", "0"},
                                         {R"({"deleted":2.5})", "0"},
                                         {R"({"deleted":"4"})", "0"},
                                         {R"({"deleted":null})", "0"},
                                         {R"({"ok":true})", "0"},
                                         {R"([1,2])", "0"},
                                         {"", "0"},
                                         {"<html>", "0"},
                                         {R"({"deleted":4294967297})", "1"},
                                         {R"({"deleted":0})", "0"},
                                         {R"({"deleted":7,"deleted":8})", "8"}}) {
    svc.reply("DELETE", "/desktop/vaultry/files", 200, c.body);
    auto r = app.call("bulk_delete_vaultry_files_matching");
    EXPECT_TRUE(r.ok) << c.body;
    EXPECT_EQ(r.text, c.count) << c.body;
  }
  // The leniency is for successes alone: with a 403 the count in the body is ignored and the call
  // fails.
  svc.reply("DELETE", "/desktop/vaultry/files", 403, R"({"deleted":3})");
  EXPECT_EQ(app.call("bulk_delete_vaultry_files_matching").text, "API error: HTTP 403");
}

TEST_F(VaultryCommands, UnshareAll) {
  struct Case {
    int status;
    const char* body;
    bool ok;
    const char* text;
  };
  // Stricter than the bulk delete: `ok` must be there and a null `disabled` is an error. A missing
  // count is 0, and a negative one is passed on as it is.
  for (const Case& c : std::vector<Case>{{200, R"({"ok":true,"disabled":12})", true, "12"},
                                         {200, R"({"ok":true})", true, "0"},
                                         {200, R"({"ok":true,"disabled":-2})", true, "-2"},
                                         {200, R"({"ok":true,"disabled":null})", false, "Parse error: error decoding response body"},
                                         {200, R"({"disabled":1})", false, "Parse error: error decoding response body"},
                                         {404, R"({"ok":true})", false, "API error: HTTP 404"}}) {
    svc.reply("POST", "/desktop/vaultry/share/disable-all", c.status, c.body);
    auto a = app.call("unshare_all_vaultry_files");
    EXPECT_EQ(a.ok, c.ok) << c.body;
    EXPECT_EQ(a.text, c.text) << c.body;
  }
  auto reqs = svc.requests_to("/desktop/vaultry/share/disable-all");
  // at() throws if no request arrived, where an index past the end would be undefined.
  EXPECT_EQ(reqs.at(0).method, "POST");
  EXPECT_EQ(reqs.at(0).body, "");
}

TEST_F(VaultryCommands, SignedOutAndUnreachable) {
  // The arguments are valid for each command, so a failure below cannot come from argument
  // checking.
  const std::vector<std::pair<std::string, json>> calls = {
      {"list_vaultry_files", json::object()},
      {"delete_vaultry_file", {{"id", "a"}}},
      {"bulk_delete_vaultry_files_matching", json::object()},
      {"share_vaultry_file", {{"id", "a"}}},
      {"unshare_vaultry_file", {{"id", "a"}}},
      {"unshare_all_vaultry_files", json::object()},
      {"upload_to_vaultry", {{"paths", {"/etc/hostname"}}}},
  };
  app.state.auth_token.set(std::nullopt);
  for (const auto& [name, args] : calls) {
    auto a = app.call(name, args);
    EXPECT_FALSE(a.ok) << name;
    // Without a token the upload fails as a whole, like the other commands. It does not list a
    // failure for each path, and it sends no progress events.
    EXPECT_EQ(a.text, "not_authenticated") << name;
  }
  EXPECT_TRUE(svc.requests().empty());
  EXPECT_TRUE(app.shell.events().empty());

  // Nothing listens on port 1.
  app.state.auth_token.set("tok");
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  for (const auto& [name, args] : calls) {
    // The upload reports network errors for each file inside a successful answer, so it does not
    // fit the checks of this loop.
    if (name == "upload_to_vaultry") continue;
    auto a = app.call(name, args);
    EXPECT_FALSE(a.ok) << name;
    EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << name << ": " << a.text;
  }
}

// The program-mode stand-in keeps a small store, so the commands can be
// driven end to end against it.
TEST_F(VaultryCommands, DefaultRoutesRoundTrip) {
  fake::RouteRegistrar::add_all(svc);
  // The process id keeps test runs that share the temporary directory apart.
  std::string dir = ::testing::TempDir() + "vaultry_roundtrip_" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  for (const char* name : {"notes.txt", "photo.png"}) {
    // The stream is a temporary and closes at the end of the statement, so the content is on file
    // before the upload reads it.
    std::ofstream(dir + "/" + name) << "content of " << name;
  }
  auto up = app.call("upload_to_vaultry", {{"paths", {dir + "/notes.txt", dir + "/photo.png"}}});
  ASSERT_TRUE(up.ok) << up.text;
  auto result = json::parse(up.text);
  ASSERT_TRUE(result["ok"].get<bool>()) << up.text;
  ASSERT_EQ(result["uploaded"].size(), 2u);
  EXPECT_EQ(result["uploaded"][1]["mime_type"], "image/png");
  // "content of " is 11 bytes and "notes.txt" is 9, together 20.
  EXPECT_EQ(result["uploaded"][0]["file_size"], 20);
  // The store chooses the id, so the later steps have to take it from this answer.
  std::string id = result["uploaded"][0]["id"];

  auto listed = json::parse(app.call("list_vaultry_files", {{"q", "notes"}}).text);
  ASSERT_EQ(listed["files"].size(), 1u);
  EXPECT_EQ(listed["files"][0]["filename"], "notes.txt");
  auto shared = json::parse(app.call("share_vaultry_file", {{"id", id}}).text);
  EXPECT_EQ(shared["is_public"], true);
  // Just notes.txt was shared, so one link is disabled. The counts in these last steps depend on
  // their order: deleting notes.txt leaves photo.png as the single match for the bulk delete, and
  // then the list is empty.
  EXPECT_EQ(app.call("unshare_all_vaultry_files").text, "1");
  EXPECT_EQ(app.call("delete_vaultry_file", {{"id", id}}).text, "null");
  EXPECT_EQ(app.call("bulk_delete_vaultry_files_matching", {{"q", "photo"}}).text, "1");
  EXPECT_EQ(app.call("list_vaultry_files").text, R"({"files":[],"total":0})");
  std::filesystem::remove_all(dir);
}
