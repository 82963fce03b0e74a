/*
 * Saves the list of watched folders by rewriting the whole file, so callers change the list in
 * memory first and then persist it.
 */
#include "shell/watched_folders_file.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <filesystem>

#include "shell/state_file.h"

namespace corvane {

std::optional<std::string> watched_folders_path() { return state_file_path("watched_folders.json"); }

// watch_folder and unwatch_folder call this with the list lock held, so their saves follow the
// order of the changes.
void persist_watched_folders(const std::vector<WatchedFolder>& folders) {
  auto path = watched_folders_path();
  if (!path) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
  std::string text;
  // The text is complete before the file is touched, so a failure here leaves the earlier file as
  // it was.
  try {
    text = to_json_text(folders);
  } catch (const std::exception& e) {
    spdlog::warn("Failed to serialize watched folders: {}", e.what());
    return;
  }
  if (Status written = write_state_file(*path, text); !written.ok())
    spdlog::warn("Failed to persist watched folders: {}", written.error());
}

void remove_watched_folder(std::vector<WatchedFolder>& folders, const std::string& path) {
  std::erase_if(folders, [&](const WatchedFolder& f) { return f.path == path; });
}

}  // namespace corvane
