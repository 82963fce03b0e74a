#include "shell/update_flow.h"

namespace corvane {

// Not built yet: no check on open.
void schedule_update_check_on_open(App&) {}

}  // namespace corvane
