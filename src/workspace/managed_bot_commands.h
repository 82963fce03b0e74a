// Requests for new managed bot agents: filing one and polling its state.
#pragma once
#include <vector>

#include "shell/command.h"

namespace corvane {

std::vector<Command> managed_bot_commands();  // request_managed_bot_agent, poll_managed_bot_request

}  // namespace corvane
