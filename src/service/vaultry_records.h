// The file store's answers (list, share, revoke-all, upload) and what the
// list command hands back to the page. Every answer carries `ok`, which must
// be there but which nothing consults.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/record.h"

namespace corvane {

// A size the service may send as a JSON integer or as a decimal string
// ("00042", "+7"); null is no size. Anything else fails.
bool read_lenient_i64(const json& value, std::optional<std::int64_t>& out, std::string& error);

// One stored file.
struct VaultryFileEntry {
  std::optional<std::string> id;
  std::optional<std::string> filename;
  std::optional<std::int64_t> file_size;  // the key must be there, null allowed
  std::optional<std::string> file_size_formatted;
  std::optional<std::string> mime_type;
  std::optional<std::string> created_at;
  std::optional<bool> is_public;          // the array form may stop before these three
  std::optional<std::string> share_url;
  std::optional<std::string> shared_at;

  static constexpr std::string_view record_name = "VaultryFileEntry";
  static constexpr auto fields() {
    using R = VaultryFileEntry;
    return std::tuple{field("id", &R::id),
                      field("filename", &R::filename),
                      field("file_size", &R::file_size).must_appear().read_with(&read_lenient_i64),
                      field("file_size_formatted", &R::file_size_formatted),
                      field("mime_type", &R::mime_type),
                      field("created_at", &R::created_at),
                      field("is_public", &R::is_public).defaulted(),
                      field("share_url", &R::share_url).defaulted(),
                      field("shared_at", &R::shared_at).defaulted()};
  }
};

// GET /desktop/vaultry/files
struct VaultryListResponse {
  bool ok = false;
  std::optional<std::vector<VaultryFileEntry>> files;
  std::optional<std::int64_t> total;

  static constexpr std::string_view record_name = "VaultryListResponse";
  static constexpr auto fields() {
    using R = VaultryListResponse;
    return std::tuple{field("ok", &R::ok), field("files", &R::files), field("total", &R::total).defaulted()};
  }
};

// What list_vaultry_files resolves with.
struct VaultryListResult {
  std::vector<VaultryFileEntry> files;
  std::int64_t total = 0;

  static constexpr std::string_view record_name = "VaultryListResult";
  static constexpr auto fields() {
    using R = VaultryListResult;
    return std::tuple{field("files", &R::files), field("total", &R::total)};
  }
};

// The answer of sharing and unsharing one file.
struct VaultryShareResponse {
  bool ok = false;
  std::optional<VaultryFileEntry> file;

  static constexpr std::string_view record_name = "VaultryShareResponse";
  static constexpr auto fields() {
    using R = VaultryShareResponse;
    return std::tuple{field("ok", &R::ok), field("file", &R::file)};
  }
};

// POST /desktop/vaultry/share/disable-all
struct VaultryDisableAllResponse {
  bool ok = false;
  std::int64_t disabled = 0;  // 0 when left out; null is refused

  static constexpr std::string_view record_name = "VaultryDisableAllResponse";
  static constexpr auto fields() {
    using R = VaultryDisableAllResponse;
    return std::tuple{field("ok", &R::ok), field("disabled", &R::disabled).defaulted()};
  }
};

// POST /desktop/vaultry/upload (one file per request)
struct VaultryUploadResponse {
  bool ok = false;
  std::optional<std::vector<VaultryFileEntry>> files;

  static constexpr std::string_view record_name = "VaultryUploadResponse";
  static constexpr auto fields() {
    using R = VaultryUploadResponse;
    return std::tuple{field("ok", &R::ok), field("files", &R::files)};
  }
};

}  // namespace corvane
