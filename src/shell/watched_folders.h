// Watched folders: the saved list and its restore at start.
#pragma once
#include <vector>

#include "app/watched_folder.h"
#include "shell/command.h"

namespace corvane {

// The list saved in watched_folders.json; empty when missing or unreadable.
std::vector<WatchedFolder> load_watched_folders();

// Re-watches the saved folders (setup_app).
void restore_watched_folders(App& app);

}  // namespace corvane
