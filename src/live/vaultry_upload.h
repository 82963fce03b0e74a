// Uploading local files to the file store, one after another, with a
// progress event for every state of every file. A file that fails is
// reported in the result and the next one is still tried.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/outcome.h"
#include "base/record.h"
#include "service/vaultry_records.h"

namespace corvane {

struct App;
class Result;

// The largest file the store takes: 500 MB (500 × 1,048,576 bytes).
inline constexpr std::uint64_t kMaxUploadBytes = 524288000;

// The payload of "vaultry-upload-progress".
struct UploadProgressPayload {
  std::string path;      // as given
  std::string filename;  // the local file name
  std::string status;    // "started", "completed" or "failed"
  std::uint64_t index = 0;
  std::uint64_t total = 0;
  std::optional<std::string> error;    // when failed
  std::optional<std::string> file_id;  // when completed and the service named one

  static constexpr std::string_view record_name = "UploadProgressPayload";
  static constexpr auto fields() {
    using R = UploadProgressPayload;
    return std::tuple{field("path", &R::path),   field("filename", &R::filename), field("status", &R::status),
                      field("index", &R::index), field("total", &R::total),       field("error", &R::error),
                      field("file_id", &R::file_id)};
  }
};

// One stored file.
struct UploadedFile {
  std::string id;        // empty when the service gave none
  std::string filename;  // the service's, else the local file name
  std::optional<std::int64_t> file_size;
  std::optional<std::string> file_size_formatted;
  std::optional<std::string> mime_type;

  static constexpr std::string_view record_name = "UploadedFile";
  static constexpr auto fields() {
    using R = UploadedFile;
    return std::tuple{field("id", &R::id), field("filename", &R::filename), field("file_size", &R::file_size),
                      field("file_size_formatted", &R::file_size_formatted), field("mime_type", &R::mime_type)};
  }
};

// One file that was not stored.
struct FailedUpload {
  std::string path;
  std::string error;

  static constexpr std::string_view record_name = "FailedUpload";
  static constexpr auto fields() {
    using R = FailedUpload;
    return std::tuple{field("path", &R::path), field("error", &R::error)};
  }
};

struct UploadResult {
  bool ok = true;  // exactly when nothing failed
  std::vector<UploadedFile> uploaded;
  std::vector<FailedUpload> failed;

  static constexpr std::string_view record_name = "UploadResult";
  static constexpr auto fields() {
    using R = UploadResult;
    return std::tuple{field("ok", &R::ok), field("uploaded", &R::uploaded), field("failed", &R::failed)};
  }
};

// The name a path's file goes by: its last component as text ("file" when
// it has none, as for "/" or a path ending in "..").
std::string local_file_name(std::string_view path);

// Sends one file that passed the local checks as a multipart part named
// "files", streamed from disk, and reads the service's answer. Fails with
// the file's failure text.
Outcome<VaultryUploadResponse> post_file(const std::string& token, const std::string& path,
                                         const std::string& file_name, const std::string& content_type);

// Uploads every path in order with `token`, calling `report` for each state
// of each file; the lists of the result follow the order of the outcomes.
UploadResult upload_files(const std::string& token, const std::vector<std::string>& paths,
                          const std::function<void(const UploadProgressPayload&)>& report);

// The command body of upload_to_vaultry.
Result upload_to_vaultry(App& app, std::vector<std::string> paths);

}  // namespace corvane
