#include "shell/state_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/user_dirs.h"

namespace corvane {

std::optional<std::string> state_file_path(std::string_view name) {
  auto home = home_dir();
  if (!home) return std::nullopt;
  return (std::filesystem::path(*home) / ".brindlefox" / std::string(name)).string();
}

Status replace_file_atomically(const std::string& path, std::string_view text) {
  std::string tmp = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return fail(std::strerror(errno));
  int err = 0;
  for (std::size_t done = 0; done < text.size() && !err;) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno != EINTR) err = errno;
    } else {
      done += static_cast<std::size_t>(n);
    }
  }
  // The file keeps mkstemp's mode 0600: it is the user's own state.
  if (!err && fsync(fd) != 0) err = errno;
  if (close(fd) != 0 && !err) err = errno;
  if (!err && rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err) {
    unlink(tmp.c_str());
    return fail(std::strerror(err));
  }
  return Status::done();
}

}  // namespace corvane
