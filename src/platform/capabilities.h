// The capability grant: which of the shell's own plug-in calls ("plugin:
// facility|operation") the page may make. Named commands are not covered;
// the page may call all of them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace corvane {

struct PluginCall {
  std::string facility;   // "dialog"
  std::string operation;  // "open"
};

// Splits "plugin:dialog|open"; nothing when `cmd` is not a plug-in call.
std::optional<PluginCall> parse_plugin_call(std::string_view cmd);

// True when the grant admits the call (for window "main" with the embedded page).
bool capability_admits(const PluginCall& call);

// The number of operations the grant admits.
std::size_t admitted_operation_count();

// Rejection texts.
std::string plugin_refused_text(std::string_view cmd);
std::string plugin_not_supported_text(std::string_view cmd);

}  // namespace corvane
