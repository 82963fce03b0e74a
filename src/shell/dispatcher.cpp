/*
 * Looks a call up by name and runs its command either on the calling thread or as a runtime task.
 * Both routes end in run_and_answer, which turns an exception from the body into an error answer,
 * so the page still hears back.
 */
#include "shell/dispatcher.h"

#include <memory>
#include <spdlog/spdlog.h>
#include <stdexcept>

namespace corvane {

std::string argument_error(std::string_view key, std::string_view command, const std::string& detail) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + detail;
}

// by_name_ holds views and pointers into table_, so it is filled from the member rather than the
// parameter, and table_ must not change afterwards.
Dispatcher::Dispatcher(App& app, std::vector<Command> table) : app_(app), table_(std::move(table)) {
  for (const Command& c : table_) {
    if (!by_name_.emplace(c.name, &c).second) throw std::logic_error("command listed twice: " + std::string(c.name));
  }
}

namespace {

// Runs one command and answers it; a body that throws ends only its own call.
void run_and_answer(App& app, const Command& cmd, const Call& call, const Responder& respond) {
  std::optional<Result> result;
  try {
    result.emplace(cmd.run(app, call));
  } catch (const std::exception& e) {
    spdlog::error("Command {} aborted: {}", call.name, e.what());
    result.emplace(Result::error("Command " + call.name + " aborted: " + e.what()));
  } catch (...) {
    spdlog::error("Command {} aborted", call.name);
    result.emplace(Result::error("Command " + call.name + " aborted"));
  }
  // Kept apart from the try above so that a failed answer is only logged, not mistaken for a
  // failed command and answered a second time.
  try {
    respond(result->ok(), result->text());
  } catch (const std::exception& e) {
    spdlog::error("Answering {} failed: {}", call.name, e.what());
  }
}

}  // namespace

bool Dispatcher::dispatch(Call call, Responder respond) {
  auto it = by_name_.find(call.name);
  // Returning before respond is touched leaves the caller free to answer an unknown name.
  if (it == by_name_.end()) return false;
  const Command& cmd = *it->second;
  switch (cmd.kind) {
    case Kind::sync:
      run_and_answer(app_, cmd, call, respond);
      break;
    case Kind::async:
    case Kind::async_long: {
      // The task owns everything it needs, so it may outlive the dispatcher.
      auto task = [&app = app_, cmd, call = std::move(call), respond = std::move(respond)] {
        // app refers to the App given to the constructor, which must therefore outlive the task;
        // cmd is a copy.
        run_and_answer(app, cmd, call, respond);
      };
      if (cmd.kind == Kind::async) app_.runtime.spawn(std::move(task));
      else app_.runtime.spawn_long(std::move(task));
      break;
    }
  }
  return true;
}

}  // namespace corvane
