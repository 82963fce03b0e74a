// watched_folders.json: the saved list of watched folders.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/watched_folder.h"

namespace corvane {

// "<home>/.brindlefox/watched_folders.json", or nothing without a home folder.
std::optional<std::string> watched_folders_path();

// Writes the whole list (compact JSON array, in list order). Failures are
// logged, never reported.
void persist_watched_folders(const std::vector<WatchedFolder>& folders);

// Removes every entry whose path is byte for byte `path`, keeping the order.
void remove_watched_folder(std::vector<WatchedFolder>& folders, const std::string& path);

}  // namespace corvane
