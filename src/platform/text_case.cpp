/*
 * Upper-cases valid UTF-8 through GLib and other text byte by byte, so a valid text's result can
 * be longer than its input.
 */
#include "platform/text_case.h"

#include <glib.h>

namespace corvane {

std::string unicode_upper(std::string_view text) {
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    std::string out(text);
    for (char& c : out)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
  }
  gchar* upper = g_utf8_strup(text.data(), static_cast<gssize>(text.size()));
  std::string out(upper);
  g_free(upper);
  return out;
}

}  // namespace corvane
