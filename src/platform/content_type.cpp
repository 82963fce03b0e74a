#include "platform/content_type.h"

#include "platform/glib_handles.h"

namespace corvane {

namespace {
constexpr const char* kUnknown = "application/octet-stream";
}

std::string content_type_for_name(std::string_view file_name) {
  auto dot = file_name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return kUnknown;
  std::string_view ext = file_name.substr(dot + 1);
  if (ext.empty()) return kUnknown;

  // Only the extension counts, so the database sees a neutral stem: whole-name
  // patterns ("Makefile", "README") must not decide the type.
  std::string probe = "file.";
  for (char c : ext) probe += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (probe.find('\0') != std::string::npos) return kUnknown;

  gboolean uncertain = FALSE;
  GText type(g_content_type_guess(probe.c_str(), nullptr, 0, &uncertain));
  if (!type || g_content_type_is_unknown(type.get())) return kUnknown;
  GText mime(g_content_type_get_mime_type(type.get()));
  return mime ? mime.get() : kUnknown;
}

}  // namespace corvane
