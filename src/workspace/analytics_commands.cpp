#include "workspace/analytics_commands.h"

#include "workspace/action_failure.h"

namespace corvane {
namespace {

// Signed out, nothing is sent; whatever becomes of the request, the page
// gets null.
Result track_analytics(App& app, std::string event_name, std::optional<json> properties) {
  auto token = signed_in_token(app.session_token());
  if (!token) return Result::null();
  json body{{"eventName", event_name},
            {"properties", properties.value_or(json::object())},
            {"providers", json::array({"appizer"})},
            {"source", "desktop"}};
  (void)api_request(*token, "POST", "/app/analytics/track", dump_json(body), no_body);
  return Result::null();
}

}  // namespace

std::vector<Command> analytics_commands() {
  return {command<&track_analytics>("track_analytics", Kind::async, {"eventName", "properties"})};
}

}  // namespace corvane
