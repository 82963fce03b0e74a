/*
 * Asks GLib for the user's folders and turns a null or empty answer into nullopt. A temporary
 * folder is picked from two candidates, then created or checked by one shared helper.
 */
#include "platform/user_dirs.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace corvane {

std::optional<std::string> home_dir() {
  const char* h = g_get_home_dir();
  if (!h || !*h) return std::nullopt;
  return std::string(h);
}

std::optional<std::string> user_data_dir() {
  const char* d = g_get_user_data_dir();
  if (!d || !*d) return std::nullopt;
  return std::string(d);
}

namespace {
// Accepts an existing folder only when it is a real folder of ours that
// nobody else can enter; creates it private when missing.
Outcome<std::string> ensure_private(const std::string& dir) {
  struct stat st{};
  if (lstat(dir.c_str(), &st) != 0) {
    if (errno != ENOENT) return fail(dir + ": " + std::strerror(errno));
    // EEXIST passes because another process may have made the folder since the first lstat; the
    // second one puts whatever is there through the checks below.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return fail(dir + ": " + std::strerror(errno));
    if (lstat(dir.c_str(), &st) != 0) return fail(dir + ": " + std::strerror(errno));
  }
  if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode)) return fail(dir + " is not a folder");
  if (st.st_uid != geteuid()) return fail(dir + " belongs to another user");
  // Mode 0755 has 055 left under the mask, so it is tightened to 0700.
  if ((st.st_mode & 077) != 0 && chmod(dir.c_str(), 0700) != 0) return fail(dir + ": " + std::strerror(errno));
  return dir;
}
}  // namespace

Outcome<std::string> private_temp_dir() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime && *runtime) {
    struct stat st{};
    // A runtime folder failing this test is no error: the temporary folder is used instead.
    if (lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid()) return ensure_private(runtime);
  }
  std::string base = g_get_tmp_dir();
  return ensure_private(base + "/corvane-" + std::to_string(geteuid()));
}

}  // namespace corvane
