// The program-mode stand-in where a user of scripts/run.sh looks: it must
// answer as the service would, or the run shows things the service never
// does (a connection that never completes, a step without its task's title,
// files all uploaded at the same moment).
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>
#include <thread>

#include "fake_service/fake_service.h"

namespace {

using nlohmann::json;
using corvane::fake::FakeService;
using corvane::fake::RouteRegistrar;

class StandIn : public ::testing::Test {
 protected:
  StandIn() : client("127.0.0.1", svc.port()) {
    RouteRegistrar::add_all(svc);
    client.set_default_headers({{"Authorization", "Bearer fake-access-1"}});
  }

  json get(const std::string& path) {
    auto res = client.Get(path);
    EXPECT_TRUE(res) << path;
    return res ? json::parse(res->body, nullptr, false) : json();
  }
  json post(const std::string& path, const json& body) {
    auto res = client.Post(path, body.dump(), "application/json");
    EXPECT_TRUE(res) << path;
    return res ? json::parse(res->body, nullptr, false) : json();
  }
  json toolkit(const std::string& slug) {
    json list = get("/app/composio/toolkits");
    for (const auto& t : list["toolkits"])
      if (t["slug"] == slug) return t;
    return json();
  }

  FakeService svc;
  httplib::Client client;
};

// The connect address, opened in a browser, is the user's approval: the
// toolkit gains an active account and the browser is sent to the program's
// return link for that toolkit.
TEST_F(StandIn, ApprovingAConnectionMarksTheToolkitConnectedAndReturnsToTheProgram) {
  ASSERT_EQ(toolkit("github")["isConnected"], false);
  std::string address = post("/app/composio/connect", {{"toolkit", "github"}})["redirectUrl"];
  ASSERT_EQ(address.rfind(svc.url() + "/", 0), 0u) << address;

  auto approved = client.Get(address.substr(svc.url().size()));
  ASSERT_TRUE(approved);
  EXPECT_EQ(approved->status, 302);
  EXPECT_EQ(approved->get_header_value("Location"), "corvane://composio/connected?toolkit=github");

  json github = toolkit("github");
  EXPECT_EQ(github["isConnected"], true);
  ASSERT_EQ(github["connectedAccounts"].size(), 1u);
  EXPECT_EQ(github["connectedAccounts"][0]["status"], "ACTIVE");
  // A second approval is another account, with an id of its own (the
  // seeded Slack account's included).
  client.Get(address.substr(svc.url().size()));
  github = toolkit("github");
  ASSERT_EQ(github["connectedAccounts"].size(), 2u);
  EXPECT_NE(github["connectedAccounts"][0]["id"], github["connectedAccounts"][1]["id"]);
  EXPECT_NE(github["connectedAccounts"][0]["id"], toolkit("slack")["connectedAccounts"][0]["id"]);

  // A slug is a query value: encoded in the address, and one the stand-in
  // does not offer connects nothing.
  std::string odd = post("/app/composio/connect", {{"toolkit", "a&b c"}})["redirectUrl"];
  EXPECT_EQ(odd, svc.url() + "/__fake/composio/authorize?toolkit=a%26b%20c");
  auto refused = client.Get(odd.substr(svc.url().size()));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 404);
  EXPECT_FALSE(refused->has_header("Location"));
}

TEST_F(StandIn, ARunbookStepMadeFromATaskCarriesItsTitleAndStatus) {
  json task, board = get("/app/tasks");
  for (const auto& t : board["tasks"])
    if (t["status"] != "todo") task = t;
  ASSERT_TRUE(task.is_object()) << "the stand-in's board has a task that is not to do";
  std::string runbook = post("/app/runbooks", {{"name", "Release"}})["runbook"]["id"];

  json steps = post("/app/runbooks/" + runbook + "/tasks", {{"taskId", task["id"]}})["steps"];
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0]["task_id"], task["id"]);
  EXPECT_EQ(steps[0]["title"], task["title"]);
  EXPECT_EQ(steps[0]["status"], task["status"]);

  // A task the board does not know keeps the stand-in's placeholder.
  steps = post("/app/runbooks/" + runbook + "/tasks", {{"taskId", "TSK-404"}})["steps"];
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[1]["title"], "Task TSK-404");
  EXPECT_EQ(steps[1]["status"], "todo");
}

TEST_F(StandIn, UploadsAreDatedWhenTheyArrive) {
  auto upload = [&](const std::string& name) {
    std::string boundary = "----standin";
    std::string body = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"files\"; filename=\"" + name +
                       "\"\r\nContent-Type: text/plain\r\n\r\ncontent of " + name + "\r\n--" + boundary + "--\r\n";
    auto res = client.Post("/desktop/vaultry/upload", body, "multipart/form-data; boundary=" + boundary);
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200) << res->body;
  };
  std::string before = corvane::fake::now_iso();
  upload("first.txt");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  upload("second.txt");
  json files = get("/desktop/vaultry/files")["files"];
  ASSERT_EQ(files.size(), 2u);
  std::string newer = files[0]["created_at"], older = files[1]["created_at"];
  EXPECT_EQ(files[0]["filename"], "second.txt");
  EXPECT_LT(older, newer);
  EXPECT_GE(older, before) << "dated when it arrived, not at a fixed moment";
}

}  // namespace
