// Letter case as Unicode defines it (full case mapping, so "ß" becomes "SS").
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// The upper-case form of UTF-8 text; text that is not valid UTF-8 has only
// its ASCII letters changed.
std::string unicode_upper(std::string_view text);

}  // namespace corvane
