// The small state files under ~/.brindlefox, each written whole.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// "<home>/.brindlefox/<name>", or nothing when the home folder is unknown.
std::optional<std::string> state_file_path(std::string_view name);

// Replaces the file's content with `text`, mode 0600 (see replace_file): readers
// and a crash only ever see the old or the new content whole. The error text
// when it cannot.
std::optional<std::string> write_file_whole(const std::string& path, std::string_view text);

}  // namespace corvane
