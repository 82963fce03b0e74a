// The content of update_check.json: when the last start-up check ran.
#pragma once
#include <cstdint>
#include <tuple>

#include "base/record.h"

namespace corvane {

struct UpdateCheckState {
  std::uint64_t last_check_epoch = 0;
  static constexpr std::string_view record_name = "UpdateCheckState";
  static constexpr auto fields() {
    return std::tuple{field("last_check_epoch", &UpdateCheckState::last_check_epoch)};
  }
};

}  // namespace corvane
