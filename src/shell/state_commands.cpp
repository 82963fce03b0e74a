// The small commands on the application state and the page's log.
#include "app/app_info.h"
#include "app/logging.h"
#include "service/base_url.h"
#include "shell/command_table.h"

namespace corvane {
namespace {

Result get_app_info(App& app) {
  AppInfo info{std::string(kAppVersion), std::string(kAppPlatform), std::string(kAppArch), resolve_base_url(), 0};
  info.agent_unread = app.state.agent_unread.get();
  return Result::of(info);
}

Result set_agent_unread(App& app, std::uint32_t count) {
  app.state.agent_unread.set(count);
  return Result::null();
}

Result log_event(App&, std::string level, std::string message) {
  log_frontend(level, message);
  return Result::null();
}

// Nothing to open here: input monitoring is a macOS privacy setting.
Result open_input_monitoring_settings(App&) { return Result::null(); }

}  // namespace

std::vector<Command> state_commands() {
  return {
      command<&get_app_info>("get_app_info", Kind::sync),
      command<&set_agent_unread>("set_agent_unread", Kind::sync, {"count"}),
      command<&log_event>("log_event", Kind::sync, {"level", "message"}),
      command<&open_input_monitoring_settings>("open_input_monitoring_settings", Kind::sync),
  };
}

}  // namespace corvane
