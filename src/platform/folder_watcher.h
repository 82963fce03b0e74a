// The file-system watcher that serves every watched folder.
#pragma once

namespace corvane {

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
};

}  // namespace corvane
