#include "shell/watched_folders.h"

namespace corvane {

// Not built yet: the watched-folder list starts empty.
std::vector<WatchedFolder> load_watched_folders() { return {}; }
void restore_watched_folders(App&) {}

}  // namespace corvane
