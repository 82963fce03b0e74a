// The named-command dispatcher: exact whole-name lookup in the command table,
// synchronous commands answered at once, the others run on the runtime.
#pragma once
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shell/command.h"

namespace corvane {

class Dispatcher {
 public:
  Dispatcher(App& app, std::vector<Command> table);

  // True when the name is a command (the call is then answered exactly
  // once, now or from its task); false otherwise, and nothing is answered.
  bool dispatch(Call call, Responder respond);

  const std::vector<Command>& table() const { return table_; }

 private:
  App& app_;
  std::vector<Command> table_;
  std::unordered_map<std::string_view, const Command*> by_name_;
};

}  // namespace corvane
