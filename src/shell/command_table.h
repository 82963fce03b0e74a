// The command table: every named command the page can call, gathered from
// the subsystem that owns each body.
#pragma once
#include <vector>

#include "shell/command.h"

namespace corvane {

std::vector<Command> all_commands();

// One list per owner; each is defined beside its bodies.
std::vector<Command> state_commands();          // shell/: get_app_info, set_agent_unread, log_event, ...
std::vector<Command> macos_commands();          // macos_notifications/
std::vector<Command> stream_cancel_commands();  // live/: the three cancels
std::vector<Command> session_commands();        // session/: sign-in and the session
std::vector<Command> watch_commands();          // shell/: watched folders
std::vector<Command> update_commands();         // shell/: update checks and installation
std::vector<Command> stream_commands();         // live/: event-stream relays
std::vector<Command> vaultry_commands();        // live/: file store and upload
std::vector<Command> download_commands();       // live/: opening files and export
std::vector<Command> inbox_commands();          // live/: notifications and the agent inbox
std::vector<Command> passthrough_commands();    // workspace/: allow-listed pass-through
std::vector<Command> agent_commands();          // workspace/: team agents and notes, managed bots
std::vector<Command> integration_commands();    // workspace/: connected apps and analytics

}  // namespace corvane
