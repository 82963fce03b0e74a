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
  auto text = next_text();
  if (!text) return std::nullopt;
  return EventBlock{std::string(text->event), WrittenJson::rewritten(text->data)};
}

std::optional<EventBlockText> EventStreamParser::next_text() {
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
    if (auto b = cut_event_block(block, scratch_)) return b;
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
  // ASCII is settled by its byte; only a byte above it starts a character
  // that has to be decoded.
  auto ascii_space = [](unsigned char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); };
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text.front());
    if (c < 0x80) {
      if (!ascii_space(c)) break;
      text.remove_prefix(1);
      continue;
    }
    std::size_t len = std::min(sequence_length(c), text.size());
    if (!is_unicode_space(decode_at(text, 0, len))) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    auto c = static_cast<unsigned char>(text.back());
    if (c < 0x80) {
      if (!ascii_space(c)) break;
      text.remove_suffix(1);
      continue;
    }
    // Step back over continuation bytes to the start of the last character.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_unicode_space(decode_at(text, start, text.size() - start))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

std::optional<EventBlock> parse_event_block(std::string_view raw) {
  EventBlockScratch scratch;
  auto text = cut_event_block(raw, scratch);
  if (!text) return std::nullopt;
  return EventBlock{std::string(text->event), WrittenJson::rewritten(text->data)};
}

std::optional<EventBlockText> cut_event_block(std::string_view raw, EventBlockScratch& scratch) {
  std::string_view text = raw;
  if (!is_valid_utf8(raw)) {
    scratch.decoded = utf8_lossy(raw);
    text = scratch.decoded;
  }
  std::string_view event = "message";
  // A block nearly always has one data line: its data is read where it
  // lies, and copied only when a second line joins it.
  std::string_view data;
  bool joining = false;
  while (true) {
    std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (starts_with(line, "event:")) {
      event = trim_unicode_space(line.substr(6));
    } else if (starts_with(line, "data:")) {
      std::string_view piece = trim_unicode_space(line.substr(5));
      if (data.empty()) {
        data = piece;
      } else if (!piece.empty()) {
        if (!joining) scratch.joined.assign(data);
        joining = true;
        scratch.joined.append(piece);
        data = scratch.joined;
      }
    }
    if (lf == std::string_view::npos) break;
    text.remove_prefix(lf + 1);
  }
  if (data.empty()) return std::nullopt;
  return EventBlockText{event, data};
}

}  // namespace corvane
