/*
 * Supports the record templates with places, error paths and scalar values. On the way down,
 * child() extends the pointer used to look up repeated keys; on the way out of a failure, inside()
 * puts each enclosing key or index in front of the member path. The scalar readers check the JSON
 * type before assigning, so a mismatch leaves the output as it was.
 */
#include "base/record.h"

#include "base/json_rewrite.h"
#include "base/utf8_text.h"

namespace corvane {

ReadPlace ReadPlace::child(std::string_view token) const {
  // A value that was already parsed has no raw text behind it, so its place stays empty and no
  // pointers are built.
  if (!text) return {};
  std::string p = pointer + "/";
  for (char c : token) {
    if (c == '~') p += "~0";
    else if (c == '/') p += "~1";
    else p += c;
  }
  return {text, std::move(p)};
}

ReadPlace ReadPlace::child(std::size_t index) const {
  if (!text) return {};
  return {text, pointer + "/" + std::to_string(index)};
}

namespace {
// "user" before "email" gives "user.email"; before "[1]", "user[1]".
void put_before(std::string& member, std::string step) {
  // For a failure in element 1 of statuses, the index gives "[1]" first, then the key gives
  // "statuses[1]" without a dot.
  if (!member.empty() && member.front() != '[') step += '.';
  member.insert(0, step);
}
}  // namespace

void ReadError::inside(std::string_view key) { put_before(member, std::string(key)); }
void ReadError::inside(std::size_t index) { put_before(member, "[" + std::to_string(index) + "]"); }

std::string ReadError::describe() const {
  if (member.empty()) return text;
  return text + " at `" + member + "`";
}

std::string describe_unexpected(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + v.dump() + "`";
    case json::value_t::number_float: return "floating point `" + v.dump() + "`";
    // Uses dump_json because a plain dump() throws on invalid UTF-8.
    case json::value_t::string: return "string " + dump_json(v);
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

std::string invalid_type(const json& v, std::string_view expected) {
  return "invalid type: " + describe_unexpected(v) + ", expected " + std::string(expected);
}

// For a number of the right kind but out of range: 70000 read as a 16-bit unsigned gives "invalid
// value: integer `70000`, expected u16".
std::string detail::invalid_integer(const json& v, const char* expected) {
  return "invalid value: " + describe_unexpected(v) + ", expected " + expected;
}

bool read_value(const json& v, std::string& out, const ReadPlace&, ReadError& err) {
  if (!v.is_string()) { err.text = invalid_type(v, "a string"); return false; }
  out = v.get_ref<const std::string&>();
  return true;
}

bool read_value(const json& v, bool& out, const ReadPlace&, ReadError& err) {
  if (!v.is_boolean()) { err.text = invalid_type(v, "a boolean"); return false; }
  out = v.get<bool>();
  return true;
}

bool read_value(const json& v, double& out, const ReadPlace&, ReadError& err) {
  // Integers pass too, so 5 reads as 5.0.
  if (!v.is_number()) { err.text = invalid_type(v, "f64"); return false; }
  out = v.get<double>();
  return true;
}

bool read_value(const json& v, json& out, const ReadPlace&, ReadError&) {
  out = v;
  return true;
}

void write_value(std::string& out, const std::string& v) {
  // Written directly when it is valid UTF-8 (nearly always); otherwise the
  // value writer replaces the invalid bytes.
  if (is_valid_utf8(v)) append_json_string(out, v);
  else out += dump_json(json(v));
}
// Without this overload a string literal would pick the bool one, since pointer to bool is a
// built-in conversion.
void write_value(std::string& out, const char* v) { write_value(out, std::string(v)); }
void write_value(std::string& out, bool v) { out += v ? "true" : "false"; }
// nlohmann writes NaN and infinities as null.
void write_value(std::string& out, double v) { out += json(v).dump(); }
void write_value(std::string& out, const json& v) { out += dump_json(v); }

}  // namespace corvane
