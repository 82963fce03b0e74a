// A folder the user watches for new files, as the page gives it and as
// watched_folders.json keeps it.
#pragma once
#include <string>
#include <tuple>

#include "base/record.h"

namespace corvane {

struct WatchedFolder {
  std::string path;
  bool recursive = false;
  static constexpr std::string_view record_name = "WatchedFolder";
  static constexpr auto fields() {
    return std::tuple{field("path", &WatchedFolder::path), field("recursive", &WatchedFolder::recursive)};
  }
};

// The `req` argument of watch_folder: the same two fields.
struct WatchFolderRequest {
  std::string path;
  bool recursive = false;
  static constexpr std::string_view record_name = "WatchFolderRequest";
  static constexpr auto fields() {
    return std::tuple{field("path", &WatchFolderRequest::path),
                      field("recursive", &WatchFolderRequest::recursive)};
  }
};

}  // namespace corvane
