// macOS-only features: on this platform each answers a fixed status, false,
// or a fixed error, so a page written for both platforms gets an answer.
#include <string>
#include <tuple>

#include "base/record.h"
#include "shell/command_table.h"

namespace corvane {

// What a macOS notification opens when clicked; read (and validated) only.
struct MacosNotifExtra {
  std::string kind;
  std::string id;
  std::string type;
  std::string task_code;
  std::string runbook_id;
  std::string conversation_id;
  static constexpr std::string_view record_name = "MacosNotifExtra";
  static constexpr auto fields() {
    // Every field here carries the defaulted mark, which the status record below goes without, so
    // a field added without it would be read under a different rule from its neighbours.
    return std::tuple{field("kind", &MacosNotifExtra::kind).defaulted(),
                      field("id", &MacosNotifExtra::id).defaulted(),
                      field("type", &MacosNotifExtra::type).defaulted(),
                      field("task_code", &MacosNotifExtra::task_code).defaulted(),
                      field("runbook_id", &MacosNotifExtra::runbook_id).defaulted(),
                      field("conversation_id", &MacosNotifExtra::conversation_id).defaulted()};
  }
};

namespace {

struct NotificationPermissionStatus {
  std::string status;
  static constexpr std::string_view record_name = "NotificationPermissionStatus";
  static constexpr auto fields() { return std::tuple{field("status", &NotificationPermissionStatus::status)}; }
};

// Shared text, so installing and uninstalling are refused in the same words.
constexpr const char* kFinderOnlyOnMacos = "Finder Actions are only available on macOS";

// Serves both the permission query and the permission request: asking changes nothing here, so
// both succeed with {"status": "unsupported"} instead of an error.
Result unsupported_permission(App&) { return Result::of(NotificationPermissionStatus{"unsupported"}); }

// The parameters have no names because no value is used, but their types still describe the call:
// title, optional body, optional extra. Whatever is passed, the answer is the error.
Result macos_send_notification(App&, std::string, std::optional<std::string>, std::optional<MacosNotifExtra>) {
  return Result::error("macos notifications are not supported on this platform");
}

Result finder_action_unavailable(App&) { return Result::error(kFinderOnlyOnMacos); }

// Answers the JSON literal false as a success, since "not installed" is a true answer here, while
// installing and uninstalling are errors.
Result check_finder_action_installed(App&) { return Result::json_text("false"); }

}  // namespace

// The argument names follow the order of the handler's parameters after App&, so "title", "body"
// and "extra" must be reordered together with them.
std::vector<Command> macos_commands() {
  return {
      command<&unsupported_permission>("macos_notification_permission", Kind::async),
      command<&unsupported_permission>("macos_request_notification_permission", Kind::async),
      command<&macos_send_notification>("macos_send_notification", Kind::async, {"title", "body", "extra"}),
      command<&finder_action_unavailable>("install_finder_action", Kind::async),
      command<&finder_action_unavailable>("uninstall_finder_action", Kind::async),
      command<&check_finder_action_installed>("check_finder_action_installed", Kind::async),
  };
}

}  // namespace corvane
