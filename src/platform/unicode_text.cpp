/*
 * Classifies single code points and maps the case of whole strings with GLib's Unicode functions.
 * Lower- and upper-casing share one helper, which checks the text first and takes the direction as
 * a flag.
 */
#include "platform/unicode_text.h"

#include "platform/glib_handles.h"

namespace corvane {

bool is_unicode_letter_or_digit(char32_t c) { return g_unichar_isalnum(static_cast<gunichar>(c)) != FALSE; }

namespace {

// Full case mapping for valid UTF-8; other text has only its ASCII letters
// changed.
std::string map_case(std::string_view text, bool upper) {
  // With a length given, an embedded NUL fails this check too, so such text keeps its full length.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string out(text);
    for (char& c : out) {
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  auto len = static_cast<gssize>(text.size());
  GText mapped(upper ? g_utf8_strup(text.data(), len) : g_utf8_strdown(text.data(), len));
  return mapped.get();
}

}  // namespace

std::string unicode_lower(std::string_view utf8) { return map_case(utf8, false); }
std::string unicode_upper(std::string_view utf8) { return map_case(utf8, true); }

}  // namespace corvane
