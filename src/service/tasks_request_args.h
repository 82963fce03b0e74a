// The argument of every pass-through request command: an HTTP method, a
// service path (with any query) and an optional JSON body.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "base/record.h"

namespace corvane {

struct TasksRequestArgs {
  std::string method;         // as the page gives it, any letter case
  std::string path;           // as the page gives it, already encoded
  std::optional<json> body;   // absent or null: no body is sent
  static constexpr std::string_view record_name = "TasksRequestArgs";
  static constexpr auto fields() {
    return std::tuple{field("method", &TasksRequestArgs::method), field("path", &TasksRequestArgs::path),
                      field("body", &TasksRequestArgs::body).defaulted()};
  }
};

}  // namespace corvane
