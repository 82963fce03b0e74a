// Usage events from the page, forwarded to the service and never failing on
// the service's account.
#pragma once
#include <vector>

#include "shell/command.h"

namespace corvane {

std::vector<Command> analytics_commands();  // track_analytics

}  // namespace corvane
