// The whole command table: every name the page and the shell may call, each
// once, answered at once (synchronous) or from a task (asynchronous).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "shell/command_table.h"

using namespace corvane;

namespace {

// Checks the table returned by all_commands() against a hand-written list of names and kinds. The
// expected list is first held to a fixed size, then both sides are turned into maps keyed by name
// and compared in both directions. Repeated, missing, wrongly typed and unexpected names are
// gathered in separate lists, so a failure names the commands concerned. Adding, removing or
// changing the kind of a command therefore means editing the expected list too, and the two counts
// when the total changes.
constexpr bool kSync = true;
constexpr bool kAsync = false;

// A vector keeps repeated entries, so its size counts what was written here, which a map would
// hide. The static local is built on the first call and returned by reference, so begin() and
// end() taken from two calls belong to the same object.
const std::vector<std::pair<std::string, bool>>& expected_commands() {
  static const std::vector<std::pair<std::string, bool>> all = {
      // Answered on the calling thread.
      {"get_app_info", kSync},
      {"set_agent_unread", kSync},
      {"log_event", kSync},
      {"open_input_monitoring_settings", kSync},
      {"save_api_key", kSync},
      {"save_session", kSync},
      {"clear_session", kSync},
      {"watch_folder", kSync},
      {"unwatch_folder", kSync},
      {"get_watched_folders", kSync},
      {"check_for_updates", kSync},
      {"quick_chat_cancel", kSync},
      {"tasks_stream_cancel", kSync},
      {"gleanwire_stream_cancel", kSync},
      // Sign-in, updates and the macOS-only commands.
      {"auth_login", kAsync},
      {"desktop_auth_start", kAsync},
      {"desktop_auth_exchange", kAsync},
      {"desktop_auth_refresh", kAsync},
      {"desktop_auth_logout", kAsync},
      {"check_update_available", kAsync},
      {"install_update", kAsync},
      {"macos_request_notification_permission", kAsync},
      {"macos_notification_permission", kAsync},
      {"macos_send_notification", kAsync},
      {"install_finder_action", kAsync},
      {"uninstall_finder_action", kAsync},
      {"check_finder_action_installed", kAsync},
      // Streams, the file store, downloads, notifications and the inbox.
      {"quick_chat_stream", kAsync},
      {"quick_chat_live_stream", kAsync},
      {"tasks_stream", kAsync},
      {"gleanwire_stream", kAsync},
      {"upload_to_vaultry", kAsync},
      {"list_vaultry_files", kAsync},
      {"delete_vaultry_file", kAsync},
      {"bulk_delete_vaultry_files_matching", kAsync},
      {"share_vaultry_file", kAsync},
      {"unshare_vaultry_file", kAsync},
      {"unshare_all_vaultry_files", kAsync},
      {"open_vaultry_file", kAsync},
      {"open_task_attachment", kAsync},
      {"export_tasks", kAsync},
      {"poll_desktop_notifications", kAsync},
      {"ack_desktop_notifications", kAsync},
      {"list_inbox_items", kAsync},
      {"poll_inbox_events", kAsync},
      {"ack_inbox_item", kAsync},
      {"submit_to_inbox", kAsync},
      // Pass-through requests.
      {"projects_request", kAsync},
      {"tasks_request", kAsync},
      {"pages_request", kAsync},
      {"stash_request", kAsync},
      {"runbooks_request", kAsync},
      {"runbook_templates_request", kAsync},
      {"project_templates_request", kAsync},
      {"mailboxes_request", kAsync},
      {"gleanwire_request", kAsync},
      {"phone_request", kAsync},
      {"mcp_servers_request", kAsync},
      {"quick_chat_request", kAsync},
      {"theme_request", kAsync},
      {"desktop_takeover_request", kAsync},
      // Team agents, managed bots, connected apps and analytics.
      {"list_team_agents", kAsync},
      {"list_agent_notes", kAsync},
      {"create_agent_note", kAsync},
      {"delete_agent_note", kAsync},
      {"reset_agent", kAsync},
      {"repair_agent", kAsync},
      {"reboot_agent_instance", kAsync},
      {"destroy_agent", kAsync},
      {"repurpose_agent", kAsync},
      {"request_managed_bot_agent", kAsync},
      {"poll_managed_bot_request", kAsync},
      {"list_composio_toolkits", kAsync},
      {"get_composio_toolkit_details", kAsync},
      {"connect_composio_app", kAsync},
      {"disconnect_composio_app", kAsync},
      {"rename_composio_app", kAsync},
      {"track_analytics", kAsync},
  };
  return all;
}

// The separator goes before each name once the text is no longer empty: "a" and "b" give "a, b",
// and an empty list gives "".
std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

}  // namespace

TEST(CommandTable, HoldsEveryCommandOnceWithItsKind) {
  // Fatal, because comparing against a list of the wrong length would only produce misleading
  // differences.
  ASSERT_EQ(expected_commands().size(), 78u);
  std::map<std::string, bool> listed;  // name -> synchronous
  std::vector<std::string> twice;
  for (const Command& c : all_commands()) {
    // emplace keeps the first entry and returns false for a repeat, so only the first kind seen is
    // compared below. A name listed three times is reported twice.
    if (!listed.emplace(std::string(c.name), c.kind == Kind::sync).second) twice.emplace_back(c.name);
  }
  std::vector<std::string> missing, wrong_kind, unexpected;
  // Building the map drops repeats. If one name were written twice in place of another, the size
  // check above would still pass at 78, but this map would hold 77 and the displaced command would
  // show up as unexpected.
  std::map<std::string, bool> expected(expected_commands().begin(), expected_commands().end());
  for (const auto& [name, sync] : expected) {
    auto it = listed.find(name);
    // A missing name has no kind to compare. For a wrong kind, the suffix gives the expected kind,
    // not the one found in the table.
    if (it == listed.end()) missing.push_back(name);
    else if (it->second != sync) wrong_kind.push_back(name + (sync ? " (should be synchronous)" : " (should be asynchronous)"));
  }
  // The loop above starts from the expected names and cannot see extra ones, so this one goes the
  // other way.
  for (const auto& [name, sync] : listed)
    if (!expected.count(name)) unexpected.push_back(name);

  // These checks are not fatal, so one run reports all four kinds of difference.
  EXPECT_TRUE(twice.empty()) << "listed twice: " << joined(twice);
  EXPECT_TRUE(missing.empty()) << missing.size() << " missing: " << joined(missing);
  EXPECT_TRUE(wrong_kind.empty()) << "wrong kind: " << joined(wrong_kind);
  EXPECT_TRUE(unexpected.empty()) << "not a command of the surface: " << joined(unexpected);
  // Counts distinct names: 79 entries with one repeat still give 78 here, and only the repeat
  // check catches them.
  EXPECT_EQ(listed.size(), 78u);
}
