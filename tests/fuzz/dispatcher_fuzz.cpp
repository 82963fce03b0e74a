// The page's calls with any name and any arguments, from the bridge's message
// text through the dispatcher to every command, each against a local port
// that refuses connections: every message is answered once (a command by the
// dispatcher exactly once), and nothing a page could send crashes the
// program.
//
// Input: a first byte below 0x80 picks a command of the table (its value
// modulo the table's size) and the rest is the arguments' JSON text; any
// other first byte starts "<name>\n<arguments>", for names of every kind
// (plug-in calls included). The arguments' text goes into the message as it
// is, so the bridge reads it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "base/json_text.h"
#include "platform/bridge.h"
#include "test_app.h"

using namespace corvane;

namespace {

// A port that is bound but never listened on, for as long as the process
// runs: nothing else can take it, and every connection is refused at once.
int refusing_port() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    std::perror("refusing port");
    std::abort();
  }
  return ntohs(addr.sin_port);
}

std::string temp_folder() {
  char name[] = "/tmp/corvane-fuzz-XXXXXX";
  if (!mkdtemp(name)) {
    std::perror("mkdtemp");
    std::abort();
  }
  return name;
}

struct World {
  World() {
    // Every file a command writes stays in a folder of the fuzzer's own.
    std::string home = temp_folder();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
    setenv("DESKTOP_BF_BASE_URL", ("http://127.0.0.1:" + std::to_string(refusing_port())).c_str(), 1);
    spdlog::set_level(spdlog::level::off);
    app = std::make_unique<testing::TestApp>();
    bridge = std::make_unique<Bridge>(
        app->shell,
        [this](const std::string& name, json args, Reply reply) {
          if (reaches_outside(name)) {
            reply(false, "skipped");
            return true;
          }
          // Counted here: the bridge itself would drop a second answer.
          auto count = std::make_shared<std::atomic<int>>(0);
          bool handled = app->dispatcher.dispatch(Call{name, std::move(args)}, [count, reply](bool ok, const std::string& text) {
            count->fetch_add(1);
            reply(ok, text);
          });
          if (handled) dispatch_answers = count;
          return handled;
        },
        "fuzz-token", "Corvane Desktop");
  }
  // Watching a folder reaches the real file system beyond the fuzzer's
  // folder (a recursive watch of "/" would walk the whole disk); its
  // argument reading is the one reader every other command uses.
  static bool reaches_outside(const std::string& name) { return name == "watch_folder"; }

  std::unique_ptr<testing::TestApp> app;
  std::unique_ptr<Bridge> bridge;
  // How often the dispatcher answered the last command; looked at again with
  // the next input, since a second answer may come late.
  std::shared_ptr<std::atomic<int>> dispatch_answers;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World& world = *new World;  // never destroyed: tasks may outlive the last input
  if (size == 0) return 0;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto& table = world.app->dispatcher.table();

  std::string name;
  std::string_view args_text;
  if (static_cast<unsigned char>(input[0]) < 0x80) {
    name = std::string(table[static_cast<unsigned char>(input[0]) % table.size()].name);
    args_text = input.substr(1);
  } else {
    input.remove_prefix(1);
    std::size_t nl = input.find('\n');
    name = std::string(input.substr(0, nl));
    args_text = nl == std::string_view::npos ? std::string_view() : input.substr(nl + 1);
  }
  std::string message = R"({"t":"fuzz-token","m":{"cmd":)" + dump_json(json(name)) + R"(,"args":)" +
                        std::string(args_text.empty() ? "{}" : args_text) + "}}";

  if (world.dispatch_answers && world.dispatch_answers->load() != 1) {
    std::fprintf(stderr, "a command was answered %d times\n", world.dispatch_answers->load());
    std::abort();
  }
  world.dispatch_answers.reset();
  world.app->shell.clear();
  world.app->state.auth_token.set(std::string("tok"));

  auto answered = std::make_shared<std::promise<void>>();
  world.bridge->receive(message, "corvane-app://localhost/index.html",
                        [answered](BridgeAnswer) { answered->set_value(); });
  if (answered->get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    std::fprintf(stderr, "%s was not answered within 30 s\n", name.c_str());
    std::abort();
  }
  return 0;
}
