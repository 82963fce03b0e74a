/*
 * Serves the connected-app commands, each making one request with the session token. The two reads
 * require a JSON body and report a refusal by its status, while the changes report it in the
 * service's words or a fixed text. Connecting only fetches a link for the page to open;
 * disconnecting and renaming share a helper and answer null on success.
 */
#include "workspace/composio_commands.h"

#include "service/base_url.h"
#include "service/service_client.h"
#include "service/team_agent_records.h"
#include "workspace/action_failure.h"

namespace corvane {
namespace {

Result list_composio_toolkits(App& app) {
  auto r = signed_in_request(app.session_token(), "GET", "/app/composio/toolkits");
  if (!r) return r.failure();
  if (!is_success(r->status)) return Result::error(api_status_error(r->status));
  // Text that is not JSON fails the command, while readable JSON without a usable "toolkits"
  // member, such as "{}", gives an empty catalogue.
  auto body = reply_json_required(*r);
  if (!body) return body.failure();
  // A catalogue we cannot read whole shows as empty rather than an error.
  std::vector<ComposioToolkit> toolkits;
  if (body->is_object()) {
    auto it = body->find("toolkits");
    if (it != body->end()) {
      auto read = read_parsed<std::vector<ComposioToolkit>>(*it);
      if (read) toolkits = std::move(read.value());
    }
  }
  return Result::of(toolkits);
}

Result get_composio_toolkit_details(App& app, std::string toolkit_slug) {
  // The slug lands in a query string, where a raw '&' would begin another parameter, hence the
  // encoding.
  auto r = signed_in_request(app.session_token(), "GET",
                             "/app/composio/toolkit-details?toolkit=" + encode_url_value(toolkit_slug));
  if (!r) return r.failure();
  if (!is_success(r->status)) return Result::error(api_status_error(r->status));
  auto body = reply_json_required(*r);
  if (!body) return body.failure();
  // Relayed whole with no check of its shape, so the page has to cope with whatever JSON value
  // arrives.
  return json_result(*body);
}

// The link the page opens in the browser; the browser returns to us through
// our own deep-link scheme.
Result connect_composio_app(App& app, std::string toolkit_slug) {
  json body{{"platform", "desktop"}, {"redirect_scheme", "corvane"}, {"toolkit", toolkit_slug}};
  auto r = signed_in_request(app.session_token(), "POST", "/app/composio/connect", dump_json(body));
  if (!r) return r.failure();
  // Both outcomes need the body, so it is read before the status is tested. An unreadable one is
  // not a failure yet: it ends as the fixed text on a refusal and as "No redirect URL returned" on
  // a success.
  auto value = read_body_lenient(*r);
  if (!is_success(r->status)) return Result::error(failed_action(value, "Failed to create connection link"));
  if (value && value->is_object()) {
    auto it = value->find("redirectUrl");
    if (it != value->end() && it->is_string()) return Result::of(it->get<std::string>());
  }
  return Result::error("No redirect URL returned");
}

Result null_action(App& app, std::string_view path, const json& body, std::string_view failure) {
  return null_result_action(app, "POST", path, dump_json(body), failure);
}

Result disconnect_composio_app(App& app, std::string connected_account_id) {
  return null_action(app, "/app/composio/disconnect", json{{"connectedAccountId", connected_account_id}},
                     "Failed to disconnect app");
}

Result rename_composio_app(App& app, std::string connected_account_id, std::string display_name) {
  return null_action(app, "/app/composio/rename",
                     json{{"connectedAccountId", connected_account_id}, {"displayName", display_name}},
                     "Failed to rename connection");
}

}  // namespace

std::vector<Command> composio_commands() {
  // Argument names match the handlers' parameters by position. Both of rename_composio_app's are
  // strings, so swapping them would compile and send the name as the account id.
  return {
      command<&list_composio_toolkits>("list_composio_toolkits", Kind::async),
      command<&get_composio_toolkit_details>("get_composio_toolkit_details", Kind::async, {"toolkitSlug"}),
      command<&connect_composio_app>("connect_composio_app", Kind::async, {"toolkitSlug"}),
      command<&disconnect_composio_app>("disconnect_composio_app", Kind::async, {"connectedAccountId"}),
      command<&rename_composio_app>("rename_composio_app", Kind::async, {"connectedAccountId", "displayName"}),
  };
}

}  // namespace corvane
