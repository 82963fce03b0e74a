// The service base URL and URL building.
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// The service's own origin, used when neither variable is set.
inline constexpr std::string_view kDefaultServiceOrigin = "https://app.brindlefox.com";

// DESKTOP_BF_BASE_URL, else BF_BASE_URL (each taken even when empty), else
// the built-in origin; every trailing "/" removed. Resolved anew each call.
std::string resolve_base_url();

// The base URL followed directly by `path` (which starts with "/").
std::string api_url(std::string_view path);

// Percent-encoding for path segments and query values: only A-Z, a-z, 0-9
// and "-._~" stay; every other byte becomes %XX in upper case. A value that
// is exactly "." or ".." has its dots encoded too, so it can never act as a
// dot segment of the path.
std::string encode_url_value(std::string_view text);

}  // namespace corvane
