// Handing a downloaded file to the desktop: opened with its default
// application, or, when its name looks like something that runs, only shown
// in the file manager. Nothing is ever run from here.
#pragma once
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "platform/shell.h"

namespace corvane {

// Whether the (cleaned) name ends like a program, script, installer or
// launcher, ignoring letter case.
bool looks_executable(std::string_view file_name);

// Opens or reveals `path`, whose cleaned name is `file_name`; answers
// "opened" or "revealed", or the error string.
Outcome<std::string> open_or_reveal(Shell& shell, const std::string& path, std::string_view file_name);

}  // namespace corvane
