// What runs once when the shell's event loop is ready.
#pragma once
#include <string>
#include <vector>

#include "shell/command.h"

namespace corvane {

// Tray, shortcut, the on-open update check, the watched folders, the first
// launch's "--vaultry-upload" paths, then "Corvane Desktop ready". Failures
// of a piece are logged and the rest still runs. `argv` is the process's own
// argument list, program path first.
void setup_app(App& app, const std::vector<std::string>& argv);

}  // namespace corvane
