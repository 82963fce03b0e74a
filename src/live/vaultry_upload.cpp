#include "live/vaultry_upload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <spdlog/spdlog.h>
#include <system_error>

#include "platform/content_type.h"
#include "service/base_url.h"
#include "service/service_client.h"
#include "service/utf8_text.h"
#include "shell/command.h"

namespace corvane {

namespace {

constexpr std::size_t kExcerptChars = 200;

// The first characters of an error answer, for the file's failure text.
std::string excerpt(const std::string& text) { return text.substr(0, first_chars_length(text, kExcerptChars)); }

std::string os_error(int err) { return std::system_category().message(err); }

// The last component of a path: empty and "." segments do not count.
std::optional<std::string_view> last_component(std::string_view path) {
  std::optional<std::string_view> last;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view seg = path.substr(start, end - start);
    if (!seg.empty() && seg != ".") last = seg;
    start = end + 1;
  }
  if (last && *last == "..") return std::nullopt;
  return last;
}

// A file open for reading, closed with its owner.
struct OpenFile {
  int fd = -1;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

std::string local_file_name(std::string_view path) {
  auto name = last_component(path);
  return name ? utf8_lossy(*name) : "file";
}

Outcome<VaultryUploadResponse> post_file(const std::string& token, const std::string& path,
                                         const std::string& file_name, const std::string& content_type) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail("Failed to read file metadata: " + os_error(errno));
  auto file = std::make_shared<OpenFile>();
  file->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file->fd < 0) return fail("Failed to open file: " + os_error(errno));
  ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);

  // The part carries the length measured above and exactly that many bytes
  // of the open file, so a file that grows meanwhile cannot overrun the
  // announced body and one that shrinks aborts the request.
  MultipartPart part;
  part.name = "files";
  part.file_name = file_name;
  part.content_type = content_type;
  part.size = static_cast<std::uint64_t>(st.st_size);
  part.reader = [file, left = part.size](char* buffer, std::size_t max) mutable -> long {
    if (left == 0) return 0;
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(left, max));
    ssize_t n;
    do n = ::read(file->fd, buffer, want);
    while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    left -= static_cast<std::uint64_t>(n);
    return static_cast<long>(n);
  };

  HttpRequest req;
  req.method = "POST";
  req.url = api_url("/desktop/vaultry/upload");
  req.headers.push_back({"Authorization", "Bearer " + token});
  req.multipart.push_back(std::move(part));

  auto response = send_request(build_upload_client(), req);
  if (!response) return response.failure();
  long status = response->status;
  if (status == 401 || status == 403) return fail("not_authenticated");
  if (!is_success(status)) {
    return fail("Server error: HTTP " + std::to_string(status) + " (" +
                excerpt(utf8_lossy(response->body)) + ")");
  }
  return read_body<VaultryUploadResponse>(*response);
}

namespace {

// Steps before the request: the file must be a regular file of at most the
// store's limit. Gives the failure text, or nothing when the file may go.
std::optional<std::string> check_local_file(const std::string& path) {
  // The system reads a path only up to a NUL, which would name another file.
  if (path.find('\0') != std::string::npos) return std::string("Cannot read file: the path holds a NUL byte");
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "Cannot read file: " + os_error(errno);
  if (!S_ISREG(st.st_mode)) return std::string("Not a regular file");
  auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxUploadBytes) return "File too large (" + std::to_string(size) + " bytes, max 500 MB)";
  return std::nullopt;
}

}  // namespace

UploadResult upload_files(const std::string& token, const std::vector<std::string>& paths,
                          const std::function<void(const UploadProgressPayload&)>& report) {
  UploadResult result;
  const std::uint64_t total = paths.size();
  for (std::uint64_t index = 0; index < total; ++index) {
    const std::string& path = paths[index];
    std::string name = local_file_name(path);
    UploadProgressPayload progress{path, name, "started", index, total, std::nullopt, std::nullopt};
    report(progress);

    Outcome<VaultryUploadResponse> sent = fail("");
    if (auto refused = check_local_file(path)) {
      sent = fail(*refused);
    } else {
      auto raw_name = last_component(path);
      sent = post_file(token, path, name, content_type_for_name(raw_name ? *raw_name : std::string_view{}));
    }

    if (sent) {
      VaultryFileEntry entry;
      if (sent->files && !sent->files->empty()) entry = sent->files->front();
      result.uploaded.push_back(UploadedFile{entry.id.value_or(""), entry.filename.value_or(name), entry.file_size,
                                             entry.file_size_formatted, entry.mime_type});
      progress.status = "completed";
      progress.file_id = entry.id;
    } else {
      result.failed.push_back(FailedUpload{path, sent.error()});
      progress.status = "failed";
      progress.error = sent.error();
    }
    report(progress);
  }
  spdlog::info("Vaultry upload complete: {} uploaded, {} failed", result.uploaded.size(), result.failed.size());
  result.ok = result.failed.empty();
  return result;
}

Result upload_to_vaultry(App& app, std::vector<std::string> paths) {
  auto token = current_token(app.state);
  if (!token) return Result::error("not_authenticated");
  auto result = upload_files(*token, paths, [&app](const UploadProgressPayload& p) {
    (void)app.shell.emit(std::string(kUploadProgressEvent), to_json_text(p));
  });
  return Result::of(result);
}

}  // namespace corvane
