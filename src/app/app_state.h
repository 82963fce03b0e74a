// The application state: one instance for the life of the process, every
// field behind its own lock. The only nested locking is watched_folders then
// folder_watcher, always in that order.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/watched_folder.h"
#include "base/guarded.h"

namespace corvane {

class FolderWatcher;

struct AppState {
  SharedIdSet in_flight_paths = std::make_shared<IdSet>();
  SharedIdSet quick_chat_cancels = std::make_shared<IdSet>();
  SharedIdSet tasks_stream_cancels = std::make_shared<IdSet>();
  SharedIdSet gleanwire_stream_cancels = std::make_shared<IdSet>();
  Guarded<std::vector<WatchedFolder>> watched_folders;
  Guarded<std::optional<std::string>> auth_token;
  Guarded<std::optional<std::string>> user_email;
  Guarded<std::uint32_t> agent_unread;
  Guarded<std::shared_ptr<FolderWatcher>> folder_watcher;
};

}  // namespace corvane
