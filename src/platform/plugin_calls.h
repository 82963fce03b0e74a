// The shell's own calls from the page ("plugin:facility|operation"),
// admitted by the capability grant and answered through the Shell
// interface: the event listener calls, dialogs, opening links, the first
// launch's deep links, notification permission, window dragging and the
// protected store. An admitted call the shell does not serve answers
// "... is not supported on this platform".
#pragma once
#include <nlohmann/json.hpp>
#include <string>

#include "platform/bridge.h"
#include "platform/shell.h"

namespace corvane {

struct PluginContext {
  std::string product_name;  // the title of a message dialog that brings none
};

// Answers `cmd` ("plugin:dialog|open") with `args` exactly once, now or when
// the user has answered a dialog.
void run_plugin_call(Shell& shell, const PluginContext& context, const std::string& cmd, const nlohmann::json& args,
                     Reply reply);

}  // namespace corvane
