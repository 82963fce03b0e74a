// What the program says about itself, fixed when it is built.
#pragma once
#include <cstdint>
#include <string>
#include <tuple>

#include "base/record.h"

namespace corvane {

inline constexpr std::string_view kAppVersion = CORVANE_VERSION;
// The same version as numbers, for what asks for them (WebDriver's session).
inline constexpr unsigned kAppVersionMajor = CORVANE_VERSION_MAJOR;
inline constexpr unsigned kAppVersionMinor = CORVANE_VERSION_MINOR;
inline constexpr unsigned kAppVersionPatch = CORVANE_VERSION_PATCH;
inline constexpr std::string_view kAppPlatform = "linux";
inline constexpr std::string_view kAppArch = "x86_64";

struct AppInfo {
  std::string version;
  std::string platform;
  std::string arch;
  std::string base_url;
  std::uint32_t agent_unread = 0;
  static constexpr std::string_view record_name = "AppInfo";
  static constexpr auto fields() {
    return std::tuple{field("version", &AppInfo::version), field("platform", &AppInfo::platform),
                      field("arch", &AppInfo::arch), field("base_url", &AppInfo::base_url),
                      field("agent_unread", &AppInfo::agent_unread)};
  }
};

}  // namespace corvane
