#include "platform/program_path.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

namespace corvane {

Outcome<std::string> running_program_path() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n < 0) return fail(std::string("cannot locate the running program: ") + std::strerror(errno));
  std::string path(buf, static_cast<std::size_t>(n));
  // Once replaced, the old file reads as "<path> (deleted)"; the path is
  // still where the program is installed.
  constexpr std::string_view deleted = " (deleted)";
  if (path.ends_with(deleted)) path.resize(path.size() - deleted.size());
  return path;
}

}  // namespace corvane
