/*
 * Builds paths under the user's home folder and hands whole-content writes to replace_file.
 * Callers create the folder before they write.
 */
#include "shell/state_file.h"

#include <filesystem>

#include "platform/replace_file.h"
#include "platform/user_dirs.h"

namespace corvane {

std::optional<std::string> state_file_path(std::string_view name) {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return (std::filesystem::path(*home) / ".brindlefox" / std::string(name)).string();
}

Status write_state_file(const std::string& path, std::string_view text) {
  return replace_file(path, text, FileModes::owner_only);
}

}  // namespace corvane
