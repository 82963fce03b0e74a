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
#include "shell/command.h"

namespace corvane {

namespace {

constexpr std::size_t kExcerptChars = 200;

std::string os_error(int err) { return std::system_category().message(err); }

// Text from bytes: every maximal ill-formed UTF-8 run becomes U+FFFD.
std::string lossy_text(std::string_view b) {
  std::string out;
  out.reserve(b.size());
  std::size_t i = 0;
  while (i < b.size()) {
    unsigned char c = b[i];
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; lo = c == 0xE0 ? 0xA0 : 0x80; hi = c == 0xED ? 0x9F : 0xBF; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; lo = c == 0xF0 ? 0x90 : 0x80; hi = c == 0xF4 ? 0x8F : 0xBF; }
    std::size_t j = i + 1;
    for (std::size_t k = 1; k < len && j < b.size(); ++k, ++j) {
      unsigned char d = b[j];
      if (d < (k == 1 ? lo : 0x80) || d > (k == 1 ? hi : 0xBF)) break;
    }
    if (len != 0 && j - i == len) out.append(b.substr(i, len));
    else out += "\xEF\xBF\xBD";
    i = j;
  }
  return out;
}

// The first `n` characters of valid UTF-8 text.
std::string first_chars(const std::string& text, std::size_t n) {
  std::size_t i = 0, chars = 0;
  while (i < text.size() && chars < n) {
    unsigned char c = text[i];
    i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    ++chars;
  }
  return text.substr(0, std::min(i, text.size()));
}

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
  return name ? lossy_text(*name) : "file";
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
                first_chars(lossy_text(response->body), kExcerptChars) + ")");
  }
  return read_body<VaultryUploadResponse>(*response);
}

namespace {

// Steps before the request: the file must be a regular file of at most the
// store's limit. Gives the failure text, or nothing when the file may go.
std::optional<std::string> check_local_file(const std::string& path) {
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
