// Connected apps: the Composio toolkit catalogue with the user's connected
// accounts, and connect, disconnect and rename.
#pragma once
#include <vector>

#include "shell/command.h"

namespace corvane {

std::vector<Command> composio_commands();

}  // namespace corvane
