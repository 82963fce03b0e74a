// The capability grant for the page's plug-in calls.
#include <gtest/gtest.h>

#include "platform/capabilities.h"

using namespace corvane;

// Checks which plug-in calls the page may make, in the two steps such a call goes through.
// parse_plugin_call first splits a command string into facility and operation, and
// capability_admits then judges the parsed pair. The table lists admitted operations beside
// refused ones of the same facility, so a grant that widened from one operation to a whole
// facility would fail here. The second test fixes what counts as a plug-in call at all.
TEST(Capabilities, GrantTable) {
  const std::vector<std::pair<const char*, bool>> cases = {
      // What the page uses.
      {"plugin:event|listen", true},
      {"plugin:event|unlisten", true},
      {"plugin:dialog|open", true},
      {"plugin:dialog|save", true},
      {"plugin:dialog|message", true},
      {"plugin:dialog|ask", true},
      {"plugin:shell|open", true},
      {"plugin:deep-link|get_current", true},
      {"plugin:notification|is_permission_granted", true},
      {"plugin:notification|request_permission", true},
      {"plugin:window|start_dragging", true},
      {"plugin:store|get", true},
      {"plugin:store|set", true},
      {"plugin:store|delete", true},
      // Admitted, reaching nothing (the file-system scope is empty).
      {"plugin:fs|read_text_file", true},
      // Refused.
      {"plugin:clipboard-manager|write_text", false},
      {"plugin:clipboard-manager|read_text", false},
      {"plugin:global-shortcut|register", false},
      {"plugin:global-shortcut|unregister_all", false},
      {"plugin:shell|execute", false},
      {"plugin:shell|spawn", false},
      {"plugin:shell|stdin_write", false},
      {"plugin:os|hostname", false},
      {"plugin:fs|write_text_file", false},
      {"plugin:fs|remove", false},
      {"plugin:fs|rename", false},
      {"plugin:window|set_size", false},
      {"plugin:window|hide", false},
      {"plugin:window|create", false},
      {"plugin:webview|create_webview", false},
      {"plugin:dialog|OPEN", false},
      {"plugin:nothing|open", false},
  };
  for (const auto& [cmd, admitted] : cases) {
    auto call = parse_plugin_call(cmd);
    // Refused rows must parse too: the refusal has to come from the grant, not from a malformed
    // name, and the next line dereferences the result.
    ASSERT_TRUE(call) << cmd;
    EXPECT_EQ(capability_admits(*call), admitted) << cmd;
  }
}

TEST(Capabilities, PluginCallNames) {
  auto call = parse_plugin_call("plugin:deep-link|get_current");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->facility, "deep-link");
  EXPECT_EQ(call->operation, "get_current");
  // Each of these breaks one rule: the prefix is needed and is case-sensitive, the bar is needed,
  // and neither side of the bar may be empty.
  for (const char* not_plugin : {"get_app_info", "plugin:", "plugin:dialog", "plugin:|open", "plugin:dialog|",
                                 "Plugin:dialog|open"})
    EXPECT_FALSE(parse_plugin_call(not_plugin)) << not_plugin;
}
