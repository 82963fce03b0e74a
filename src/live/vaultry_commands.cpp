#include "shell/command_table.h"

namespace corvane {

// Not built yet: its commands join the table with their bodies.
std::vector<Command> vaultry_commands() { return {}; }

}  // namespace corvane
