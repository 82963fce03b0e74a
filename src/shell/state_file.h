// The small state files under ~/.brindlefox, each written whole.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace corvane {

// "<home>/.brindlefox/<name>", or nothing when the home folder is unknown.
std::optional<std::string> state_file_path(std::string_view name);

// Replaces the state file's content with `text`, mode 0600 (see
// replace_file): readers and a crash only ever see the old or the new
// content whole.
Status write_state_file(const std::string& path, std::string_view text);

}  // namespace corvane
