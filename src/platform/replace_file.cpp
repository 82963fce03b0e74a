#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>

namespace corvane {

std::string os_error_text(int code) {
  return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")";
}

namespace {

// The file a link points to, or the path itself when it is no link (or one
// that leads nowhere, which the rename then replaces).
std::string resolved_target(const std::string& path) {
  struct stat st{};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* real = realpath(path.c_str(), nullptr);
  if (!real) return path;
  std::string out(real);
  std::free(real);
  return out;
}

std::string folder_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A new file under a hidden name of our own in `folder`, created with `mode`
// (less the umask). Sets `name`; -1 with errno when none can be made.
int create_temporary(const std::string& folder, mode_t mode, std::string& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix(8, 'x');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    name = folder + "/.corvane-" + suffix + ".part";
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Status replace_file(const std::string& path, std::string_view bytes, FileModes modes) {
  // The system reads a path only up to a NUL, which would name another file.
  if (path.find('\0') != std::string::npos) return fail("the path holds a NUL byte");
  const std::string target = resolved_target(path);
  const std::string folder = folder_of(target);

  struct stat existing{};
  bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));
  if (exists && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(os_error_text(errno));

  mode_t created = modes == FileModes::keep_existing ? 0755 : modes == FileModes::no_execute ? 0666 : 0600;
  std::string temporary;
  int fd = create_temporary(folder, created, temporary);
  if (fd < 0) return fail(os_error_text(errno));
  auto abandon = [&](int err) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail(os_error_text(err));
  };

  // The mode the file ends with; a new one keeps what the umask left.
  std::optional<mode_t> mode;
  if (modes == FileModes::owner_only) mode = 0600;
  else if (exists && modes == FileModes::no_execute) mode = existing.st_mode & 0666;
  else if (exists) mode = existing.st_mode & 07777;
  if (mode && fchmod(fd, *mode) != 0) return abandon(errno);

  if (!write_all(fd, bytes) || fsync(fd) != 0) return abandon(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return fail(os_error_text(err));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temporary.c_str());
    return fail(os_error_text(err));
  }
  // The rename itself reaches the disk with the folder.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return Status::done();
}

}  // namespace corvane
