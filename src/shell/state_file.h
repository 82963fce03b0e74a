// The small state files under ~/.brindlefox, each written whole.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace corvane {

// "<home>/.brindlefox/<name>", or nothing when the home folder is unknown.
std::optional<std::string> state_file_path(std::string_view name);

// Replaces the file's content with `text` through a temporary file in the
// same folder and a rename, so readers (and a crash) only ever see the old or
// the new content whole.
Status replace_file_atomically(const std::string& path, std::string_view text);

}  // namespace corvane
