#include "live/download_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/user_dirs.h"

namespace corvane {
namespace {
std::string os_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }
}  // namespace

Outcome<std::string> make_download_folder(const std::vector<std::string>& segments) {
  auto base = private_temp_dir();
  if (!base) return base.failure();
  std::string dir = *base;
  for (const auto& s : segments) {
    dir += '/';
    dir += s;
    if (mkdir(dir.c_str(), 0700) != 0) {
      int e = errno;
      struct stat st{};
      if (e != EEXIST || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(e == EEXIST ? os_error(ENOTDIR) : os_error(e));
    }
  }
  return dir;
}

Status overwrite_file_in_place(const std::string& path, std::string_view bytes, FileAccess access) {
  mode_t mode = access == FileAccess::owner_only ? 0600 : 0666;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return fail(os_error(errno));
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return fail(os_error(e));
  }
  mode_t want = access == FileAccess::owner_only ? 0600 : (st.st_mode & 0666);
  if ((st.st_mode & 07777) != want && fchmod(fd, want) != 0) {
    int e = errno;
    ::close(fd);
    return fail(os_error(e));
  }
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return fail(os_error(e));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return fail(os_error(errno));
  return Status::done();
}

}  // namespace corvane
