#include "live/file_name_sanitizer.h"

#include "platform/unicode_text.h"

namespace corvane {
namespace {

// The next character of UTF-8 text and its length in bytes; a byte that does
// not start a well-formed sequence counts as one character of its own.
struct Next {
  char32_t c;
  std::size_t len;
  bool valid;
};

Next next_char(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  unsigned char lead = b(0);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t len = (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) return {0, 1, false};
  char32_t c = lead & (0x7F >> len);
  for (std::size_t k = 1; k < len; ++k) {
    if ((b(k) & 0xC0) != 0x80) return {0, 1, false};
    c = (c << 6) | (b(k) & 0x3F);
  }
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < smallest[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return {0, 1, false};
  return {c, len, true};
}

template <class Keep>
std::string clean(std::string_view text, Keep keep) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    Next n = next_char(text, i);
    if (n.valid && keep(n.c)) out.append(text.substr(i, n.len));
    else out += '_';
    i += n.len;
  }
  // As a path segment these would name the folder itself or its parent.
  if (out.empty()) return "_";
  if (out == "." || out == "..") return std::string(out.size(), '_');
  return out;
}

}  // namespace

std::string sanitize_file_name(std::string_view name) {
  return clean(name, [](char32_t c) { return c == '-' || c == '.' || c == '_' || is_unicode_letter_or_digit(c); });
}

std::string sanitize_id_segment(std::string_view id) {
  return clean(id, [](char32_t c) { return c == '-' || is_unicode_letter_or_digit(c); });
}

}  // namespace corvane
