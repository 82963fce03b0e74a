// UTF-8 text as the service's answers and the page need it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace corvane {

bool is_valid_utf8(std::string_view text);

// The text with every maximal ill-formed sequence replaced by U+FFFD, so it
// can always travel as a JSON string.
std::string utf8_lossy(std::string_view bytes);

// How many bytes the first `n` characters of UTF-8 text take (a character is
// never split).
std::size_t first_chars_length(std::string_view text, std::size_t n);

}  // namespace corvane
