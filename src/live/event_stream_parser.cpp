#include "live/event_stream_parser.h"

#include "base/utf8_text.h"

#include <algorithm>
#include <cstdint>

namespace corvane {

void EventStreamParser::append(std::string_view bytes) {
  if (start_ > 0) {
    // What is left after the last block came with the latest chunk, so this
    // costs no more than that chunk did.
    buffer_.erase(0, start_);
    scan_ -= std::min(scan_, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<EventBlock> EventStreamParser::next() {
  while (buffer_.size() - start_ >= 2) {
    std::size_t from = std::max(scan_, start_);
    std::size_t end = buffer_.find("\n\n", from);
    if (end == std::string::npos) {
      // The last byte may be the first LF of a pair that the next chunk ends.
      scan_ = buffer_.size() - 1;
      return std::nullopt;
    }
    std::string_view block(buffer_.data() + start_, end - start_);
    start_ = end + 2;
    scan_ = start_;
    if (auto b = parse_event_block(block)) return b;
  }
  return std::nullopt;
}

namespace {

bool is_unicode_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::uint32_t decode_at(std::string_view s, std::size_t i, std::size_t len) {
  auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

std::size_t sequence_length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace


std::string_view trim_unicode_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t len = std::min(sequence_length(static_cast<unsigned char>(text.front())), text.size());
    if (!is_unicode_space(decode_at(text, 0, len))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    // Step back over continuation bytes to the start of the last character.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_unicode_space(decode_at(text, start, text.size() - start))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::optional<EventBlock> parse_event_block(std::string_view raw) {
  std::string decoded;
  std::string_view text = raw;
  if (!is_valid_utf8(raw)) {
    decoded = utf8_lossy(raw);
    text = decoded;
  }
  std::string_view event = "message";
  std::string data;
  while (true) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (starts_with(line, "event:")) {
      event = trim_unicode_space(line.substr(6));
    } else if (starts_with(line, "data:")) {
      data.append(trim_unicode_space(line.substr(5)));
    }
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  if (data.empty()) return std::nullopt;
  return EventBlock{std::string(event), WrittenJson::rewritten(data)};
}

}  // namespace corvane
