/*
 * Joins the owners' lists into one table in the order written here. Duplicate names are not looked
 * for; the Dispatcher constructor throws on them.
 */
#include "shell/command_table.h"

namespace corvane {

std::vector<Command> all_commands() {
  std::vector<Command> all;
  for (auto list : {state_commands, macos_commands, stream_cancel_commands, session_commands, watch_commands,
                    update_commands, stream_commands, vaultry_commands, download_commands, inbox_commands,
                    passthrough_commands, agent_commands, integration_commands}) {
    for (Command& c : list()) all.push_back(std::move(c));
  }
  return all;
}

}  // namespace corvane
