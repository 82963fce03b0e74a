#include "service/base_url.h"

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

namespace corvane {

namespace {
// A variable counts only when it is set and its value is valid UTF-8.
std::optional<std::string> unicode_env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  try {
    (void)nlohmann::json(std::string(v)).dump();  // throws on invalid UTF-8
  } catch (const nlohmann::json::exception&) {
    return std::nullopt;
  }
  return std::string(v);
}
}  // namespace

std::string resolve_base_url() {
  std::string url;
  if (auto v = unicode_env("DESKTOP_BF_BASE_URL")) url = *v;
  else if (auto w = unicode_env("BF_BASE_URL")) url = *w;
  else url = std::string(kDefaultServiceOrigin);
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

std::string api_url(std::string_view path) { return resolve_base_url() + std::string(path); }

std::string encode_url_value(std::string_view text) {
  static const char* hex = "0123456789ABCDEF";
  // "." and ".." would be read as dot segments and move the request to
  // another path; written encoded they stay a plain value.
  if (text == "." || text == "..") return text.size() == 1 ? "%2E" : "%2E%2E";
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
