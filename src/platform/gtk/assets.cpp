/*
 * Finds embedded files by path and decompresses them afresh on each read, through a map built once
 * that points into the table's entries, so those must outlive the index.
 */
#include "platform/gtk/assets.h"

#include <brotli/decode.h>

namespace corvane::gtk {

AssetIndex::AssetIndex(AssetTable table) : table_(table) {
  // Of two entries with the same path, the first stays.
  for (std::size_t i = 0; i < table.count; ++i) by_path_.emplace(table.entries[i].path, &table.entries[i]);
}

bool AssetIndex::contains(std::string_view path) const { return by_path_.count(path) > 0; }

std::optional<AssetFile> AssetIndex::read(std::string_view path) const {
  if (path.empty() || path == "/") path = "/index.html";
  auto it = by_path_.find(path);
  if (it == by_path_.end()) return std::nullopt;
  const EmbeddedAsset& a = *it->second;
  AssetFile file{a.mime, std::string(a.size, '\0')};
  std::size_t out_size = a.size;
  // out_size goes in as the buffer's capacity and comes back as the bytes written.
  if (BrotliDecoderDecompress(a.compressed_size, table_.blob + a.offset, &out_size,
                              reinterpret_cast<uint8_t*>(file.content.data())) != BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != a.size)
    return std::nullopt;
  return file;
}

}  // namespace corvane::gtk
