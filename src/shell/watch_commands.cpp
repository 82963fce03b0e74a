// watch_folder, unwatch_folder and get_watched_folders. The list lock is
// always taken before the watcher lock.
#include <spdlog/spdlog.h>

#include <filesystem>

#include "platform/folder_watcher.h"
#include "shell/command_table.h"
#include "shell/watched_folders_events.h"
#include "shell/watched_folders_file.h"

namespace corvane {
namespace {

Result watch_folder(App& app, WatchFolderRequest req) {
  std::error_code ec;
  // The error_code form reports a path that cannot be examined as not existing instead of
  // throwing.
  if (!std::filesystem::exists(req.path, ec)) return Result::error("Path does not exist: " + req.path);

  // The list lock is held from the duplicate test to the save, so two calls with the same path
  // cannot both find it absent. Paths are compared as text: "/a" and "/a/" count as two folders.
  return app.state.watched_folders.with([&](std::vector<WatchedFolder>& folders) -> Result {
    for (const auto& f : folders)
      if (f.path == req.path) return Result::of("Already watching: " + req.path);

    return app.state.folder_watcher.with([&](std::shared_ptr<FolderWatcher>& watcher) -> Result {
      // The watcher is made on first use and kept even if the watch below fails, so the next call
      // reuses it.
      if (!watcher) {
        auto created = create_folder_watcher(app, app.state.in_flight_paths);
        if (!created) return Result::error(created.error());
        watcher = std::move(*created);
      }
      if (Status watched = watcher->watch(req.path, req.recursive); !watched.ok())
        return Result::error("Failed to watch path: " + watched.error());
      // Added only once the watcher has accepted the folder, so a refused one is neither listed
      // nor saved.
      folders.push_back(WatchedFolder{req.path, req.recursive});
      persist_watched_folders(folders);
      spdlog::info("Watching folder: {}", req.path);
      return Result::of("Now watching: " + req.path);
    });
  });
}

Result unwatch_folder(App& app, std::string path) {
  // The watcher lock is released before the list lock is taken; holding it across both would
  // reverse the order used in watch_folder and could deadlock the two.
  app.state.folder_watcher.with([&](std::shared_ptr<FolderWatcher>& watcher) {
    if (watcher) watcher->unwatch(path);  // a path it does not know is fine
  });
  app.state.watched_folders.with([&](std::vector<WatchedFolder>& folders) {
    remove_watched_folder(folders, path);
    // With no folder left the watcher is dropped, and the next watch_folder creates a new one.
    // Nesting is allowed here because the list lock is the outer one.
    if (folders.empty()) app.state.folder_watcher.with([](std::shared_ptr<FolderWatcher>& w) { w.reset(); });
    persist_watched_folders(folders);
    spdlog::info("Stopped watching: {}", path);
  });
  return Result::of("Stopped watching: " + path);
}

Result get_watched_folders(App& app) {
  // Copies the paths under the lock, so the reply is built after it is released.
  std::vector<std::string> paths = app.state.watched_folders.with([](const std::vector<WatchedFolder>& folders) {
    std::vector<std::string> out;
    for (const auto& f : folders) out.push_back(f.path);
    return out;
  });
  return Result::of(paths);
}

}  // namespace

std::vector<Command> watch_commands() {
  return {
      command<&watch_folder>("watch_folder", Kind::sync, {"req"}),
      command<&unwatch_folder>("unwatch_folder", Kind::sync, {"path"}),
      command<&get_watched_folders>("get_watched_folders", Kind::sync),
  };
}

}  // namespace corvane
