/*
 * Makes the path one level at a time, parents first, and stops at the first failure, leaving the
 * levels already made.
 */
#include "live/download_store.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/replace_file.h"
#include "platform/user_dirs.h"

namespace corvane {

Outcome<std::string> make_download_folder(const std::vector<std::string>& segments) {
  auto base = private_temp_dir();
  if (!base) return base.failure();
  std::string dir = *base;
  for (const auto& s : segments) {
    dir += '/';
    dir += s;
    if (mkdir(dir.c_str(), 0700) != 0) {
      // Saved first, since stat may overwrite errno.
      int e = errno;
      struct stat st{};
      // An existing folder is reused; a plain file of that name fails as ENOTDIR.
      if (e != EEXIST || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(e == EEXIST ? os_error_text(ENOTDIR) : os_error_text(e));
    }
  }
  return dir;
}

}  // namespace corvane
