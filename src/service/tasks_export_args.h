// The `args` of export_tasks: the format, where to write, and the filters.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/record.h"

namespace corvane {

// Only the format and the destination are required. A filter that is not given stays empty as an
// optional, which differs from one given as empty text.
struct TasksExportArgs {
  std::string format;
  std::string dest_path;
  // No list and an empty list are distinct values here.
  std::optional<std::vector<std::string>> statuses;
  std::optional<std::string> priority;
  std::optional<std::string> tag;
  // Three states: absent, true and false.
  std::optional<bool> unassigned;
  std::optional<std::string> assignee_agent_id;
  std::optional<std::string> assignee_user_id;
  std::optional<std::string> q;
  std::optional<std::string> date_from;
  std::optional<std::string> date_to;
  static constexpr std::string_view record_name = "TasksExportArgs";
  // Only read. In the array form everything after destPath may be left out.
  static constexpr auto fields() {
    using A = TasksExportArgs;
    // Keys are camelCase while members are snake_case. The order also sets the positions of the
    // array form: two elements fill format and dest_path and leave the nine filters unset, so
    // inserting a field midway would shift those after it.
    return std::tuple{field("format", &A::format),
                      field("destPath", &A::dest_path),
                      field("statuses", &A::statuses).defaulted(),
                      field("priority", &A::priority).defaulted(),
                      field("tag", &A::tag).defaulted(),
                      field("unassigned", &A::unassigned).defaulted(),
                      field("assigneeAgentId", &A::assignee_agent_id).defaulted(),
                      field("assigneeUserId", &A::assignee_user_id).defaulted(),
                      field("q", &A::q).defaulted(),
                      field("dateFrom", &A::date_from).defaulted(),
                      field("dateTo", &A::date_to).defaulted()};
  }
};

}  // namespace corvane
