// From watcher events to "folder-watcher-file-detected": the filter, the
// one-second de-duplication, the in-flight set and the delayed notice.
#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "platform/folder_watcher.h"
#include "shell/command.h"

namespace corvane {

// Paths passed on, with the monotonic time at which they were.
using RecentPaths = Guarded<std::map<std::string, std::chrono::steady_clock::time_point>>;

struct WatcherContext {
  std::shared_ptr<RecentPaths> recent_paths;
  SharedIdSet in_flight_paths;
  App app;
};

// A new watcher whose events go to on_folder_event; "Failed to create
// watcher: {}" when the platform refuses one.
Outcome<std::shared_ptr<FolderWatcher>> create_folder_watcher(App& app, SharedIdSet in_flight_paths);

// The watcher's callback (on the watcher's thread).
void on_folder_event(WatcherContext& context, const Outcome<FolderEvent>& result);

// The notice task: after 500 ms, announces the file unless it is gone or
// empty; the path leaves the in-flight set either way.
void announce_detected_file(App app, std::string key, SharedIdSet in_flight_paths, std::string file_name);

}  // namespace corvane
