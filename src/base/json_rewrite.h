// The written form of untyped JSON that is relayed to the page: members of
// every object in ascending byte order of their keys, the last of a repeated
// key kept, "null" for text that is not one JSON value or that nests deeper
// than kMaxJsonDepth. It is exactly what dump_json(parse_json_value(text))
// writes, without building a value tree: the text is parsed with simdjson
// and written straight from its parse.
#pragma once
#include <string>
#include <string_view>

#include "base/json_text.h"

namespace corvane {

// Appends the written form of `text` to `out`.
void append_rewritten_json(std::string& out, std::string_view text);

// Appends `valid_utf8` as a JSON string, escaped as dump_json escapes it:
// the two-character escapes, other control characters as \u00xx, every
// other byte as it is.
void append_json_string(std::string& out, std::string_view valid_utf8);

inline std::string rewrite_json(std::string_view text) {
  std::string out;
  append_rewritten_json(out, text);
  return out;
}

// JSON in its written form, carried as text so it is written as it is. Made
// from a value it holds that value's dump_json text, so a value and its text
// make the same payload.
struct WrittenJson {
  std::string text = "null";
  WrittenJson() = default;
  WrittenJson(const json& value) : text(dump_json(value)) {}
  static WrittenJson rewritten(std::string_view text) {
    WrittenJson out;
    out.text.clear();
    append_rewritten_json(out.text, text);
    return out;
  }
  bool operator==(const WrittenJson&) const = default;  // same text, same value
};

inline const std::string& dump_json(const WrittenJson& v) { return v.text; }
inline void write_value(std::string& out, const WrittenJson& v) { out += v.text; }

}  // namespace corvane
