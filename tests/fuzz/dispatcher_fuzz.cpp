// The command dispatcher with any name and any arguments, every command
// against a local port that refuses connections: each call is answered
// exactly once, and nothing a page could send crashes the program.
//
// Input: a first byte below 0x80 picks a command of the table (its value
// modulo the table's size) and the rest is the arguments' JSON text; any
// other first byte starts "<name>\n<arguments>", for names of every kind.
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

#include "service/json_text.h"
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
  }
  std::unique_ptr<testing::TestApp> app;
  // Answers of the previous call, looked at again once it has been answered:
  // a second answer may come late.
  std::shared_ptr<std::atomic<int>> previous_answers;
};

// Watching a folder reaches the real file system beyond the fuzzer's folder
// (a recursive watch of "/" would walk the whole disk): its argument reading
// is the same reader every other command uses.
bool reaches_outside(const std::string& name) { return name == "watch_folder"; }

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
  if (reaches_outside(name)) return 0;
  // The bridge hands over parsed JSON, always valid UTF-8.
  json args = parse_json_value(args_text).value_or(json::object());

  if (world.previous_answers && world.previous_answers->load() != 1) {
    std::fprintf(stderr, "a call was answered %d times\n", world.previous_answers->load());
    std::abort();
  }
  world.app->shell.clear();
  world.app->state.auth_token.set(std::string("tok"));

  auto answers = std::make_shared<std::atomic<int>>(0);
  auto answered = std::make_shared<std::promise<void>>();
  bool handled = world.app->dispatcher.dispatch(Call{name, std::move(args)}, [answers, answered](bool, const std::string&) {
    if (answers->fetch_add(1) == 0) answered->set_value();
  });
  if (!handled) return 0;
  if (answered->get_future().wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    std::fprintf(stderr, "command %s was not answered within 60 s\n", name.c_str());
    std::abort();
  }
  world.previous_answers = answers;
  return 0;
}
