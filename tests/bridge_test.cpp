// The bridge protocol without a web view: the run's token, the answer
// envelope, the routing of plug-in calls and commands, and the events held
// for a page that is loading.
#include <gtest/gtest.h>

#include <thread>

#include "base/json_text.h"
#include "platform/bridge.h"
#include "platform/page_event_queue.h"
#include "platform/page_scripts.h"
#include "shell_double.h"
#include "shell_log_capture.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr const char* kPage = "corvane-app://localhost/index.html";

// A bridge over the shell double whose only command is "echo" (answers its
// arguments) and "twice" (answers two times).
struct BridgeFixture : ::testing::Test {
  ShellDouble shell;
  std::vector<std::string> commands_run;
  Bridge bridge{shell,
                [this](const std::string& name, json args, Reply reply) {
                  commands_run.push_back(name);
                  if (name == "echo") reply(true, args.dump());
                  else if (name == "twice") {
                    reply(true, "1");
                    reply(false, "second");
                  } else return false;
                  return true;
                },
                "t0ken", "Corvane Desktop"};

  std::vector<BridgeAnswer> send(const std::string& message, const char* uri = kPage) {
    std::vector<BridgeAnswer> answers;
    bridge.receive(message, uri, [&](BridgeAnswer a) { answers.push_back(std::move(a)); });
    return answers;
  }
  // The one envelope a call answers, read back.
  json call(const std::string& cmd, json args = json::object()) {
    auto answers = send(json{{"t", "t0ken"}, {"m", {{"cmd", cmd}, {"args", args}}}}.dump());
    EXPECT_EQ(answers.size(), 1u) << cmd;
    if (answers.empty()) return nullptr;
    EXPECT_FALSE(answers[0].refused) << cmd;
    return json::parse(answers[0].text);
  }
};

json ok(json value) { return {{"ok", true}, {"value", std::move(value)}}; }
json failed(const std::string& text) { return {{"ok", false}, {"error", text}}; }

}  // namespace

TEST_F(BridgeFixture, OnlyTheTokenFromTheProgramsOwnPageIsAnswered) {
  LogCapture log;
  const std::string call = R"("m":{"cmd":"echo","args":{}})";
  const std::vector<std::pair<std::string, const char*>> refused = {
      {"{" + call + "}", kPage},                                 // no token
      {R"({"t":"t0keN",)" + call + "}", kPage},                 // another token
      {R"({"t":"t0ke",)" + call + "}", kPage},                  // a prefix of it
      {R"({"t":["t0ken"],)" + call + "}", kPage},               // not text
      {R"({"t":"t0ken",)" + call + "}", "https://elsewhere/"},  // another page
      {R"({"t":"t0ken",)" + call + "}", "corvane-app://localhostx/"},
      {R"({"t":"t0ken",)" + call + "}", ""},                    // no page at all
      {"not json", kPage},
      {"[]", kPage},
  };
  for (const auto& [message, uri] : refused) {
    auto answers = send(message, uri);
    ASSERT_EQ(answers.size(), 1u) << message;
    EXPECT_TRUE(answers[0].refused) << message << " from " << uri;
    EXPECT_EQ(answers[0].text, "Refused: the bridge answers only the top frame of the program's own page");
  }
  EXPECT_TRUE(commands_run.empty());
  EXPECT_EQ(log.matching("warning|Bridge message refused").size(), refused.size());

  auto answers = send(R"({"t":"t0ken",)" + call + "}");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].refused);
  EXPECT_EQ(commands_run, std::vector<std::string>{"echo"});
}

TEST_F(BridgeFixture, EveryCallIsAnsweredOnceInAnEnvelope) {
  // The result travels as its own JSON text; an error as a JSON string.
  EXPECT_EQ(call("echo", {{"a", 1}}), ok({{"a", 1}}));
  EXPECT_EQ(call("nothing_here"), failed("Command nothing_here not found"));
  EXPECT_EQ(call("Echo"), failed("Command Echo not found"));
  EXPECT_EQ(call("twice"), ok(1)) << "a second answer is dropped";
  EXPECT_EQ(answer_envelope(false, "a \"quoted\"\nline"), R"({"error":"a \"quoted\"\nline","ok":false})");

  // Missing or null arguments reach the command as an empty object.
  for (const char* m : {R"({"t":"t0ken","m":{"cmd":"echo"}})", R"({"t":"t0ken","m":{"cmd":"echo","args":null}})"}) {
    auto answers = send(m);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(json::parse(answers[0].text), ok(json::object())) << m;
  }
  // A message with the token but no call in it.
  for (const char* m : {R"({"t":"t0ken"})", R"({"t":"t0ken","m":"echo"})", R"({"t":"t0ken","m":{"cmd":7}})"}) {
    auto answers = send(m);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].refused);
    EXPECT_EQ(json::parse(answers[0].text), failed("invalid bridge message: expected {cmd, args}")) << m;
  }
}

// A message nested deeper than the program's readers go is not read at all:
// copying or writing such a value back would exhaust the stack.
TEST_F(BridgeFixture, AMessageNestedTooDeeplyIsRefused) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  auto answers = send(R"({"t":"t0ken","m":{"cmd":"echo","args":{"x":)" + deep + "}}}");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].refused);
  EXPECT_TRUE(commands_run.empty());
}

TEST_F(BridgeFixture, PluginCallsAreRoutedThroughTheShell) {
  LogCapture log;
  // Refused by the grant, and admitted but served by nothing here.
  EXPECT_EQ(call("plugin:shell|execute"),
            failed("plugin:shell|execute not allowed: the window's capabilities do not grant it"));
  EXPECT_EQ(call("plugin:echo"), failed("plugin:echo not allowed: the window's capabilities do not grant it"));
  EXPECT_EQ(log.matching("warning|Refused plug-in call plugin:shell|execute").size(), 1u);
  EXPECT_EQ(call("plugin:fs|read_text_file", {{"path", "/etc/passwd"}}),
            failed("plugin:fs|read_text_file is not supported on this platform"));
  EXPECT_TRUE(commands_run.empty()) << "plug-in calls never reach the commands";

  EXPECT_EQ(call("plugin:event|listen"), ok(nullptr));
  EXPECT_EQ(call("plugin:notification|is_permission_granted"), ok(true));
  EXPECT_EQ(call("plugin:notification|request_permission"), ok("granted"));

  EXPECT_EQ(call("plugin:deep-link|get_current"), ok(nullptr));
  shell.deep_links = {"corvane://vaultry/upload?x=1"};
  EXPECT_EQ(call("plugin:deep-link|get_current"), ok({"corvane://vaultry/upload?x=1"}));

  EXPECT_EQ(call("plugin:shell|open", {{"path", "https://example.com/"}}), ok(nullptr));
  shell.open_result = fail("no browser");
  EXPECT_EQ(call("plugin:shell|open", {{"path", "https://example.com/"}}), failed("no browser"));

  EXPECT_EQ(call("plugin:window|start_dragging"), ok(nullptr));
  EXPECT_EQ(shell.actions(), (std::vector<std::string>{"open_url https://example.com/", "open_url https://example.com/",
                                                       "drag"}));
}

TEST_F(BridgeFixture, PageDialogs) {
  // A file dialog's options reach the shell; its answer is null, a path, or
  // every path of a multiple choice.
  EXPECT_EQ(call("plugin:dialog|open"), ok(nullptr)) << "cancelled";
  shell.chosen_files = std::vector<std::string>{"/a/b.pdf", "/a/c.PDF"};
  json filters = json::array({{{"name", "PDF"}, {"extensions", {"pdf", 3}}}, "junk", {{"extensions", {"*"}}}});
  EXPECT_EQ(call("plugin:dialog|open", {{"multiple", true}, {"filters", filters}, {"defaultPath", "/a"}}),
            ok({"/a/b.pdf", "/a/c.PDF"}));
  EXPECT_EQ(call("plugin:dialog|open", {{"directory", true}, {"filters", filters}}), ok("/a/b.pdf"));
  EXPECT_EQ(call("plugin:dialog|save", {{"multiple", true}, {"title", "Export"}}), ok("/a/b.pdf"));
  shell.chosen_files = std::vector<std::string>{};
  EXPECT_EQ(call("plugin:dialog|open"), ok(nullptr)) << "accepted with nothing chosen";

  auto files = shell.file_dialogs();
  ASSERT_EQ(files.size(), 5u);
  EXPECT_EQ(files[0].mode, FileDialog::Mode::open);
  EXPECT_EQ(files[0].title, "Open");
  EXPECT_TRUE(files[0].filters.empty());
  EXPECT_TRUE(files[1].multiple);
  EXPECT_EQ(files[1].default_path, "/a");
  ASSERT_EQ(files[1].filters.size(), 2u);
  EXPECT_EQ(files[1].filters[0].name, "PDF");
  EXPECT_EQ(files[1].filters[0].extensions, std::vector<std::string>{"pdf"});
  EXPECT_EQ(files[1].filters[1].name, "Files");
  EXPECT_EQ(files[2].mode, FileDialog::Mode::open_folder);
  EXPECT_EQ(files[2].title, "Choose a folder");
  EXPECT_TRUE(files[2].filters.empty()) << "a folder has no filters";
  EXPECT_EQ(files[3].mode, FileDialog::Mode::save);
  EXPECT_EQ(files[3].title, "Export");
  EXPECT_FALSE(files[3].multiple) << "a save names one file";

  // Message boxes: a question (ask, or both labels given) answers true or
  // false, a message null.
  shell.dialog_answer = true;
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "Saved"}}), ok(nullptr));
  EXPECT_EQ(call("plugin:dialog|ask", {{"message", "Delete?"}, {"title", "Files"}, {"kind", "warning"}}), ok(true));
  shell.dialog_answer = false;
  EXPECT_EQ(call("plugin:dialog|message", {{"message", "Go?"}, {"okLabel", "Go"}, {"cancelLabel", "Stay"}}),
            ok(false));
  auto boxes = shell.page_dialogs();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_FALSE(boxes[0].question);
  EXPECT_EQ(boxes[0].title, "Corvane Desktop") << "the product names a box without a title";
  EXPECT_EQ(boxes[0].ok_label, "OK");
  EXPECT_TRUE(boxes[1].question);
  EXPECT_EQ(boxes[1].kind, DialogKind::warning);
  EXPECT_EQ(boxes[1].ok_label, "Yes");
  EXPECT_EQ(boxes[1].cancel_label, "No");
  EXPECT_TRUE(boxes[2].question);
  EXPECT_EQ(boxes[2].ok_label, "Go");
  EXPECT_EQ(boxes[2].cancel_label, "Stay");
}

TEST_F(BridgeFixture, ProtectedStore) {
  EXPECT_EQ(call("plugin:store|get", {{"key", "session"}}), ok(nullptr));
  EXPECT_EQ(call("plugin:store|set", {{"key", "session"}, {"value", "{\"a\":1}"}}), ok(nullptr));
  EXPECT_EQ(call("plugin:store|get", {{"key", "session"}}), ok("{\"a\":1}"));
  EXPECT_EQ(call("plugin:store|delete", {{"key", "session"}}), ok(nullptr));
  EXPECT_TRUE(shell.store.empty());

  EXPECT_EQ(call("plugin:store|get"), failed("plugin:store|get: missing text argument `key`"));
  EXPECT_EQ(call("plugin:store|delete", {{"key", 1}}), failed("plugin:store|delete: missing text argument `key`"));
  EXPECT_EQ(call("plugin:store|set", {{"key", "k"}}), failed("plugin:store|set: missing text argument `value`"));
  EXPECT_EQ(call("plugin:store|set", {{"key", "k"}, {"value", 2}}),
            failed("plugin:store|set: missing text argument `value`"));
  EXPECT_TRUE(shell.store.empty());

  shell.store_result = fail("the keyring is locked");
  EXPECT_EQ(call("plugin:store|get", {{"key", "session"}}), failed("the keyring is locked"));
  EXPECT_EQ(call("plugin:store|set", {{"key", "k"}, {"value", "v"}}), failed("the keyring is locked"));
}

TEST(BridgeToken, FreshForEveryRun) {
  std::string a = random_bridge_token(), b = random_bridge_token();
  EXPECT_EQ(a.size(), 48u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  EXPECT_NE(a, b);
  // The top frame's script carries it; nothing else does.
  EXPECT_NE(top_frame_script(a).find('"' + a + '"'), std::string::npos);
  EXPECT_EQ(std::string(kSubFrameGuardScript).find(a), std::string::npos);
}

// The batch text as name + payload of each event, in order.
static std::string names(const std::string& batch) {
  std::string out;
  for (const json& e : json::parse(batch)) out += e[0].get<std::string>() + e[1].dump();
  return out;
}

TEST(PageEventQueue, HeldWhileThePageLoadsOrderKept) {
  PageEventQueue q;
  // The first event asks for one flush; the next ones ride along.
  EXPECT_TRUE(q.push("a", "1"));
  EXPECT_FALSE(q.push("b", "2"));
  EXPECT_TRUE(q.take().empty()) << "no page yet";
  EXPECT_TRUE(q.push("c", "3")) << "a take() was done: the next event asks again";
  q.page_loaded();
  EXPECT_EQ(names(q.take()), "a1b2c3");
  EXPECT_TRUE(q.take().empty());

  // A reload holds what comes meanwhile, and hands it over after.
  q.page_loading();
  q.push("d", "4");
  EXPECT_TRUE(q.take().empty());
  q.push("e", "5");
  q.page_loaded();
  EXPECT_EQ(names(q.take()), "d4e5");

  // Events of each thread keep their order, whatever the threads do.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&q, t] {
      for (int i = 0; i < 500; ++i) q.push(std::to_string(t), std::to_string(i));
    });
  std::vector<std::pair<int, int>> got;
  while (got.size() < 2000) {
    std::string batch = q.take();
    if (batch.empty()) continue;
    for (const json& e : json::parse(batch)) got.emplace_back(std::stoi(e[0].get<std::string>()), e[1].get<int>());
  }
  for (auto& th : threads) th.join();
  std::vector<int> next(4, 0);
  for (auto [t, i] : got) EXPECT_EQ(i, next[t]++) << "thread " << t;
}

TEST(PageEventBatch, OneJsonTextInQueueOrderPayloadsAsTheyCame) {
  PageEventQueue q;
  q.page_loaded();
  EXPECT_EQ(q.take(), "") << "nothing waits";
  q.push("tasks-change", R"({"data":{"__proto__":{"x":1}},"event":"change"})");
  q.push("quo\"te", "null");
  q.push("tasks-change", R"([1,"\u2028"])");
  std::string text = q.take();
  EXPECT_EQ(text, R"([["tasks-change",{"data":{"__proto__":{"x":1}},"event":"change"}],["quo\"te",null],)"
                  R"(["tasks-change",[1,"\u2028"]]])");
  // The page's JSON.parse reads exactly this; nlohmann stands in for it here.
  json parsed = json::parse(text);
  ASSERT_EQ(parsed.size(), 3u);
  EXPECT_EQ(parsed[0][1]["data"]["__proto__"]["x"], 1);
  EXPECT_EQ(parsed[1][0], "quo\"te");
}
