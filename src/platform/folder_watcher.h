// The file-system watcher that serves every watched folder (inotify). It
// delivers events on a thread of its own; a recursive watch follows the
// subfolders created or moved in later. Dropping the watcher stops its thread:
// no callback runs once the destructor has returned.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace corvane {

enum class FolderEventKind {
  create,       // a new entry in a watched folder
  rename_to,    // an entry moved in or renamed, under its new name
  rename_from,  // the same, under its old name
  modify,       // a file written and closed
  remove,       // an entry removed
};

struct FolderEvent {
  FolderEventKind kind;
  std::vector<std::string> paths;  // the watched path joined with the entry's name
};

class FolderWatcher {
 public:
  // Every event, or the text of a watcher error.
  using Handler = std::function<void(const Outcome<FolderEvent>&)>;

  static Outcome<std::shared_ptr<FolderWatcher>> create(Handler handler);
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Watches the path (a folder; the folder and everything below it when
  // recursive).
  Status watch(const std::string& path, bool recursive);
  // Stops watching a path given to watch(), byte for byte.
  Status unwatch(const std::string& path);

  struct Impl;

 private:
  explicit FolderWatcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Paths as text: whether the bytes are valid UTF-8, the text with every
// invalid sequence replaced by U+FFFD.
bool is_valid_text(std::string_view bytes);
std::string text_lossy(std::string_view bytes);

}  // namespace corvane
