#include "service/base_url.h"

#include <cstdlib>

namespace corvane {

std::string resolve_base_url() {
  std::string url;
  if (const char* v = std::getenv("DESKTOP_BF_BASE_URL")) url = v;
  else if (const char* w = std::getenv("BF_BASE_URL")) url = w;
  else url = std::string(kDefaultServiceOrigin);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string api_url(std::string_view path) { return resolve_base_url() + std::string(path); }

std::string encode_url_value(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                c == '.' || c == '_' || c == '~';
    if (keep) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

}  // namespace corvane
