// Unicode character classes and case mapping, as the platform knows them.
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// A letter or a number of any script (general categories L* and N*).
bool is_unicode_letter_or_digit(char32_t c);
// Full Unicode lower-casing of UTF-8 text; text that is not valid UTF-8 is
// lower-cased in its ASCII letters only.
std::string unicode_lower(std::string_view utf8);
// Full Unicode upper-casing ("ß" becomes "SS"), the same way.
std::string unicode_upper(std::string_view utf8);

}  // namespace corvane
