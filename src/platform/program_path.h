// Where the running program is installed.
#pragma once
#include <string>

#include "base/outcome.h"

namespace corvane {

// The running program's own file (the target of /proc/self/exe), also once an
// update has been renamed over it.
Outcome<std::string> running_program_path();

}  // namespace corvane
