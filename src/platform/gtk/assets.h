// The page's files, embedded in the program brotli-compressed and served
// decompressed under the program's own URI scheme.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace corvane::gtk {

struct EmbeddedAsset {
  const char* path;  // "/index.html", "/assets/app.js"
  const char* mime;
  std::size_t offset, compressed_size, size;
};

struct AssetTable {
  const EmbeddedAsset* entries;
  std::size_t count;
  const unsigned char* blob;
};

// The table generated at build time from the page's build output.
AssetTable embedded_assets();

struct AssetFile {
  std::string mime;
  std::string content;
};

class AssetIndex {
 public:
  explicit AssetIndex(AssetTable table);
  std::size_t size() const { return by_path_.size(); }
  bool contains(std::string_view path) const;
  // The file at `path` ("/" is "/index.html"), decompressed; nothing when
  // there is none or it does not decompress.
  std::optional<AssetFile> read(std::string_view path) const;

 private:
  AssetTable table_;
  std::unordered_map<std::string_view, const EmbeddedAsset*> by_path_;
};

}  // namespace corvane::gtk
