// Where downloaded files are kept: folders under the user's private
// temporary folder, and whole-file writes that never leave an execute bit.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace corvane {

// The private temporary folder followed by `segments` (already cleaned),
// created with every missing parent, each private to the user. Fails with
// the system's description.
Outcome<std::string> make_download_folder(const std::vector<std::string>& segments);

enum class FileAccess {
  owner_only,  // 0600, also when replacing an existing file
  usual,       // 0666 less the umask for a new file; an existing one keeps its mode
};

// Writes `bytes` as the whole content of `path` in place, truncating what was
// there, and clears any execute permission. Fails with the system's
// description.
Status overwrite_file_in_place(const std::string& path, std::string_view bytes, FileAccess access);

}  // namespace corvane
