// Connected apps and usage analytics.
#include "shell/command_table.h"
#include "workspace/analytics_commands.h"
#include "workspace/composio_commands.h"

namespace corvane {

std::vector<Command> integration_commands() {
  std::vector<Command> list = composio_commands();
  for (Command& c : analytics_commands()) list.push_back(std::move(c));
  return list;
}

}  // namespace corvane
