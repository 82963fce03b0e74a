// Semantic versions (MAJOR.MINOR.PATCH, an optional "-prerelease" and
// "+build"), compared by semantic-versioning precedence.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace corvane {

struct SemanticVersion {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> prerelease;  // dot-separated identifiers
  std::string build;                    // ignored by comparison
};

Outcome<SemanticVersion> parse_semantic_version(std::string_view text);

// <0, 0 or >0 as a has lower, equal or higher precedence than b.
int compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace corvane
