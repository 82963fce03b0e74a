#include "shell/command_table.h"

namespace corvane {

// Not built yet: its commands join the table with their bodies.
std::vector<Command> integration_commands() { return {}; }

}  // namespace corvane
