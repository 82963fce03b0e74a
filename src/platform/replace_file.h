// Replacing a file's content whole. The bytes go into a new file in the same
// folder, which is synced to disk and then renamed over the target: the
// target holds either its earlier content or all of the new one, also when a
// write fails half-way (a full disk, a file-size limit) or the machine stops,
// and on failure no temporary file is left behind.
#pragma once
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace corvane {

enum class FileModes {
  owner_only,     // 0600, also when replacing a file that had another mode
  no_execute,     // a new file 0666 less the umask; an existing one keeps its mode less any execute bit
  keep_existing,  // a new file 0755 less the umask; an existing one keeps its mode (a program)
};

// A link as the target is followed: the file it points to is replaced. An
// existing target that we may not write is refused, as writing it in place
// would be. Fails with the system's description.
Status replace_file(const std::string& path, std::string_view bytes, FileModes modes);

// The system's description of an error number, with the number:
// "No space left on device (os error 28)".
std::string os_error_text(int code);

}  // namespace corvane
