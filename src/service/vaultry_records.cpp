/*
 * Turns a JSON value into an optional signed 64-bit number, trying one JSON kind after another.
 * Each branch either sets the result or fills in the error and leaves the result untouched.
 */
#include "service/vaultry_records.h"

#include <charconv>

namespace corvane {

namespace {
// An optional sign and one or more ASCII digits, nothing else.
bool is_decimal_integer(std::string_view s) {
  std::size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
  // Refuses both "" (0 == 0) and a lone sign (1 == 1).
  if (i == s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}
}  // namespace

bool read_lenient_i64(const json& value, std::optional<std::int64_t>& out, std::string& error) {
  if (value.is_null()) {
    out.reset();
    return true;
  }
  // is_number_integer() is also true for unsigned values, which need the range check below.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_unsigned()) {
    auto u = value.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(u);
      return true;
    }
    error = "i64 overflow";
    return false;
  }
  // Even 1.0 is refused.
  if (value.is_number()) {  // a fraction or an exponent
    error = "i64 overflow";
    return false;
  }
  if (value.is_string()) {
    const std::string& s = value.get_ref<const std::string&>();
    std::string_view digits = s;
    // from_chars takes a minus but no plus. The shape test still sees the whole string, so "+-7"
    // fails.
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    std::int64_t n = 0;
    if (is_decimal_integer(s)) {
      auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      // Digits beyond the 64-bit range pass the shape test and fail here.
      if (ec == std::errc() && end == digits.data() + digits.size()) {
        out = n;
        return true;
      }
    }
    error = "cannot parse '" + s + "' as i64";
    return false;
  }
  error = "unexpected type for i64 field: " + describe_unexpected(value);
  return false;
}

}  // namespace corvane
