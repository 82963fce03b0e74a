// The user's folders, as the desktop defines them.
#pragma once
#include <optional>
#include <string>

#include "base/outcome.h"

namespace corvane {

// The user's home folder; nothing when it cannot be determined.
std::optional<std::string> home_dir();
// The per-user data folder ($XDG_DATA_HOME or ~/.local/share).
std::optional<std::string> user_data_dir();
// A temporary folder private to the user: $XDG_RUNTIME_DIR when set, else
// the system temporary folder with the user id in the name. Created with mode
// 0700 when missing; refused when it is a link or belongs to someone else.
Outcome<std::string> private_temp_dir();

}  // namespace corvane
