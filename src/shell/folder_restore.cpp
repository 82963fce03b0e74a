// The saved folders at start: read before the state is built, watched again
// once the shell is up.
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/folder_watcher.h"
#include "shell/watched_folders.h"
#include "shell/watched_folders_events.h"
#include "shell/watched_folders_file.h"

namespace corvane {

// Any failure, be it no path, an unreadable file or text that doesn't parse, gives an empty list,
// so start-up goes on without watched folders.
std::vector<WatchedFolder> load_watched_folders() {
  auto path = watched_folders_path();
  if (!path) return {};
  std::ifstream in(*path, std::ios::binary);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return {};
  auto folders = read_text<std::vector<WatchedFolder>>(text.str());
  if (!folders) return {};
  return std::move(*folders);
}

// Expects the state to hold the loaded list already. If the watcher can't be created, that list
// and its file stay as they are, ready for the next start.
void restore_watched_folders(App& app) {
  auto saved = app.state.watched_folders.get();
  if (saved.empty()) return;

  auto watcher = create_folder_watcher(app, app.state.in_flight_paths);
  if (!watcher) {
    spdlog::error("Failed to restore folder watcher: {}", watcher.error());
    return;
  }

  std::vector<WatchedFolder> kept;
  for (const auto& folder : saved) {
    std::error_code ec;
    if (!std::filesystem::exists(folder.path, ec)) {
      spdlog::warn("Persisted watch path no longer exists, skipping: {}", folder.path);
      continue;
    }
    if (Status watched = (*watcher)->watch(folder.path, folder.recursive); !watched.ok()) {
      spdlog::warn("Could not re-watch {}: {}", folder.path, watched.error());
      continue;
    }
    kept.push_back(folder);
    spdlog::info("Restored watcher for: {}", folder.path);
  }

  // Stored even when no folder could be watched again.
  app.state.folder_watcher.set(std::move(*watcher));

  // The file is rewritten only when something was dropped: with three saved and one missing, the
  // other two become the new list, and the missing one is not retried at later starts.
  if (kept.size() < saved.size()) {
    app.state.watched_folders.set(kept);
    persist_watched_folders(kept);
  }
}

}  // namespace corvane
