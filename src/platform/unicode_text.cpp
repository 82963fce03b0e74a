#include "platform/unicode_text.h"

#include <glib.h>

namespace corvane {

bool is_unicode_letter_or_digit(char32_t c) { return g_unichar_isalnum(static_cast<gunichar>(c)) != FALSE; }

std::string unicode_lower(std::string_view utf8) {
  if (!g_utf8_validate(utf8.data(), static_cast<gssize>(utf8.size()), nullptr)) {
    std::string out(utf8);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return out;
  }
  gchar* lower = g_utf8_strdown(utf8.data(), static_cast<gssize>(utf8.size()));
  std::string out(lower);
  g_free(lower);
  return out;
}

}  // namespace corvane
