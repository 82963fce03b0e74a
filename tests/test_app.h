// A whole application for native tests: state, the shell double, a runtime
// and the dispatcher over the full command table, with a blocking `call`.
#pragma once
#include <future>
#include <string>

#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell_double.h"

namespace corvane::testing {

struct Answer {
  bool handled = true;
  bool ok = false;
  std::string text;  // JSON text of the result, or the error string
};

class TestApp {
 public:
  TestApp() : app{state, shell, runtime}, dispatcher(app, all_commands()) {}
  ~TestApp() { runtime.drain(); }

  // Calls a command as the page would and waits for its one answer.
  Answer call(const std::string& name, json args = json::object(), int timeout_ms = 30000) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto future = promise->get_future();
    bool handled = dispatcher.dispatch(Call{name, std::move(args)}, [promise, answers](bool ok, const std::string& text) {
      if (answers->fetch_add(1) == 0) promise->set_value(Answer{true, ok, text});
    });
    if (!handled) return Answer{false, false, command_not_found(name)};
    if (future.wait_for(std::chrono::milliseconds(timeout_ms)) != std::future_status::ready)
      return Answer{true, false, "<no answer>"};
    return future.get();
  }

  AppState state;
  ShellDouble shell;
  Runtime runtime{8};
  App app;
  Dispatcher dispatcher;
};

}  // namespace corvane::testing
