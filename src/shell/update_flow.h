// Update checks: the start-up check and the interactive one.
#pragma once
#include "shell/command.h"

namespace corvane {

// setup_app: starts the on-open check when the cool-down has passed, else
// logs that it is skipped.
void schedule_update_check_on_open(App& app);

}  // namespace corvane
