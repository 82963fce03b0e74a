// Strict reading of JSON text: one value, nothing but whitespace after it, and
// a record of every key that an object repeats (so record readers can refuse
// repeated fields while untyped values keep the last one).
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace corvane {

using json = nlohmann::json;

struct ParsedText {
  json value;
  // Entries are "<json pointer of the object>\x1f<key>".
  std::set<std::string> repeated_keys;
  bool repeats(const std::string& pointer, std::string_view key) const;
};

Outcome<ParsedText> parse_json_text(std::string_view text);

// One JSON value from text that is relayed or passed on untyped: nothing but
// whitespace after it, the last of repeated keys kept; nothing when the text
// is not JSON or nests deeper than kMaxJsonDepth (a value that deep could not
// be written back without exhausting the stack).
inline constexpr std::size_t kMaxJsonDepth = 128;
std::optional<json> parse_json_value(std::string_view text);

// Compact text of an untyped value: keys in ascending byte order, invalid
// UTF-8 replaced rather than thrown on.
std::string dump_json(const json& value);

}  // namespace corvane
