// The service's answers about the user's team agents, the notes kept on an
// agent, and the connected-app toolkits with their accounts. Agents and notes
// keep the service's snake_case keys; toolkits and accounts are read from
// camelCase keys and written to the page in snake_case.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/record.h"

namespace corvane {

// Only the id is required. The other eight fields are optional, so an agent with little filled in
// can still be read, and users of the record must test each one before taking its value.
struct DesktopAgent {
  std::string id;
  std::optional<std::string> display_name;
  std::optional<std::string> bot_username;
  std::optional<std::string> status;
  std::optional<std::string> setup_step;
  // Separate from `id` and possibly absent, so it cannot stand in for `id` as the record's key.
  std::optional<std::string> agent_id;
  std::optional<std::string> agent_nickname;
  // An absent list stays distinct from a list without roles.
  std::optional<std::vector<std::string>> role_slugs;
  std::optional<std::string> functionality_descriptor;

  static constexpr std::string_view record_name = "DesktopAgent";
  static constexpr auto fields() {
    // No field has a read_as, so the same key serves for reading and for writing to the page.
    return std::tuple{field("id", &DesktopAgent::id),
                      field("display_name", &DesktopAgent::display_name),
                      field("bot_username", &DesktopAgent::bot_username),
                      field("status", &DesktopAgent::status),
                      field("setup_step", &DesktopAgent::setup_step),
                      field("agent_id", &DesktopAgent::agent_id),
                      field("agent_nickname", &DesktopAgent::agent_nickname),
                      field("role_slugs", &DesktopAgent::role_slugs),
                      field("functionality_descriptor", &DesktopAgent::functionality_descriptor)};
  }
};

// GET /desktop/agents. `ok` must be there but its value means nothing to us.
struct DesktopAgentsResponse {
  bool ok = false;
  // May be absent even in a readable answer; test it before going through the list.
  std::optional<std::vector<DesktopAgent>> agents;

  static constexpr std::string_view record_name = "DesktopAgentsResponse";
  static constexpr auto fields() {
    return std::tuple{field("ok", &DesktopAgentsResponse::ok), field("agents", &DesktopAgentsResponse::agents)};
  }
};

// Only the id is required; a note without content or creator is still a valid record.
struct AgentNote {
  std::string id;
  std::optional<std::string> content;
  std::optional<std::string> created_at;
  std::optional<std::string> created_by_email;
  // Absent is not the same as false, so whoever uses it has to decide what a missing permission
  // means.
  std::optional<bool> can_delete;

  static constexpr std::string_view record_name = "AgentNote";
  static constexpr auto fields() {
    return std::tuple{field("id", &AgentNote::id),
                      field("content", &AgentNote::content),
                      field("created_at", &AgentNote::created_at),
                      field("created_by_email", &AgentNote::created_by_email),
                      field("can_delete", &AgentNote::can_delete)};
  }
};

// One account, nested in its toolkit's connected_accounts and converted by its own field table.
struct ComposioConnectedAccount {
  std::string id;
  std::optional<std::string> toolkit_slug;
  std::optional<std::string> toolkit_name;
  std::optional<std::string> toolkit_logo_url;
  std::optional<std::string> status;
  std::optional<std::string> connected_at;
  std::optional<std::string> display_label;

  static constexpr std::string_view record_name = "ComposioConnectedAccount";
  static constexpr auto fields() {
    using A = ComposioConnectedAccount;
    // The first name is the key written and read_as gives the key read: "toolkitSlug" from the
    // service leaves as "toolkit_slug". `id` and `status` are spelled alike on both sides and need
    // no read_as.
    return std::tuple{field("id", &A::id),
                      field("toolkit_slug", &A::toolkit_slug).read_as("toolkitSlug"),
                      field("toolkit_name", &A::toolkit_name).read_as("toolkitName"),
                      field("toolkit_logo_url", &A::toolkit_logo_url).read_as("toolkitLogoUrl"),
                      field("status", &A::status),
                      field("connected_at", &A::connected_at).read_as("connectedAt"),
                      field("display_label", &A::display_label).read_as("displayLabel")};
  }
};

// The slug, the connected flag and the account list are required; name, logo and description may
// be missing.
struct ComposioToolkit {
  std::string slug;
  std::optional<std::string> name;
  std::optional<std::string> logo;
  std::optional<std::string> description;
  // The initial false is no default for a missing key, since the field is not marked defaulted().
  // Nothing here ties the flag to the account list, so do not derive one from the other.
  bool is_connected = false;
  // Not optional: a toolkit without accounts has to arrive with an empty list.
  std::vector<ComposioConnectedAccount> connected_accounts;

  static constexpr std::string_view record_name = "ComposioToolkit";
  static constexpr auto fields() {
    using T = ComposioToolkit;
    return std::tuple{field("slug", &T::slug),
                      field("name", &T::name),
                      field("logo", &T::logo),
                      field("description", &T::description),
                      field("is_connected", &T::is_connected).read_as("isConnected"),
                      field("connected_accounts", &T::connected_accounts).read_as("connectedAccounts")};
  }
};

}  // namespace corvane
