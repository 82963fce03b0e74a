// What opening a downloaded file answers: whether it was opened with its
// default application or only shown in the file manager, and where it is.
#pragma once
#include <string>
#include <tuple>

#include "base/record.h"

namespace corvane {

struct OpenResult {
  std::string action;  // "opened" or "revealed"
  std::string path;    // the saved file's full path
  static constexpr std::string_view record_name = "OpenResult";
  static constexpr auto fields() {
    return std::tuple{field("action", &OpenResult::action), field("path", &OpenResult::path)};
  }
};

}  // namespace corvane
