/*
 * Files a request for a new agent and polls one already filed. A refused filing becomes either a
 * marker the page acts on or plain error words; a refused poll reports only its status. The
 * markers travel as ordinary error text, so their spelling and the order of their numbers are a
 * contract with the page.
 */
#include "workspace/managed_bot_commands.h"

#include <cstdint>
#include <limits>

#include "service/base_url.h"
#include "service/service_client.h"
#include "workspace/action_failure.h"

namespace corvane {
namespace {

// A quantity the service reports: an integer that fits 64 signed bits, else
// `fallback` (absent, null, text, or a number written with a fraction).
std::int64_t quantity(const json& body, const char* key, std::int64_t fallback) {
  auto it = body.find(key);
  if (it == body.end()) return fallback;
  // Unsigned must be tested first, since is_number_integer is true for unsigned values too.
  // Without this branch 9223372036854775808, one above the signed maximum, would turn negative
  // instead of giving the fallback. Negative numbers such as -2 take the signed branch below.
  if (it->is_number_unsigned()) {
    auto u = it->get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return fallback;
    return static_cast<std::int64_t>(u);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return fallback;
}

// Only a JSON true counts: 1, "true", null and an absent key all read as not set.
bool flag_set(const json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// A refusal the page acts on: a Telegram link to make first, or a larger
// agent quantity to confirm.
std::string refused_request(const std::optional<json>& body) {
  if (body && body->is_object()) {
    // Tested before the quantity, so a reply with both flags set asks for the Telegram link.
    if (flag_set(*body, "requires_telegram_link")) return "TELEGRAM_REQUIRED";
    if (flag_set(*body, "requires_quantity_confirmation")) {
      // Current quantity 2 and required quantity 3 give "QUANTITY_CONFIRM:2:3"; with neither
      // number readable the text is "QUANTITY_CONFIRM:0:1".
      return "QUANTITY_CONFIRM:" + std::to_string(quantity(*body, "current_quantity", 0)) + ":" +
             std::to_string(quantity(*body, "required_quantity", 1));
    }
  }
  return failed_action(body, "Failed to create agent");
}

Result request_managed_bot_agent(App& app, std::string name, std::string suggested_username,
                                 std::vector<std::string> role_slugs,
                                 std::optional<std::string> functionality_descriptor,
                                 std::optional<bool> confirm_quantity_increase) {
  // An absent confirmation is sent as false, so a caller that leaves it out does not agree to a
  // larger quantity.
  json body{{"agentName", name},
            {"confirmQuantityIncrease", confirm_quantity_increase.value_or(false)},
            {"roleSlugs", role_slugs},
            {"suggestedName", name},
            {"suggestedUsername", suggested_username}};
  if (functionality_descriptor) body["functionalityDescriptor"] = *functionality_descriptor;
  auto r = signed_in_request(app.session_token(), "POST", "/app/managed-bots/requests", dump_json(body));
  if (!r) return r.failure();
  auto value = read_body_lenient(*r);
  // A success whose body cannot be read answers null, not an error, because the service has
  // already accepted the request.
  if (is_success(r->status)) return json_result(value);
  return Result::error(refused_request(value));
}

// Asks once per call; repeating and stopping are left to the caller.
Result poll_managed_bot_request(App& app, std::string request_id) {
  auto r = signed_in_request(app.session_token(), "GET",
                             "/app/managed-bots/requests/" + encode_url_value(request_id));
  if (!r) return r.failure();
  if (!is_success(r->status)) return Result::error(api_status_error(r->status));
  auto value = reply_json_required(*r);
  if (!value) return value.failure();
  return json_result(*value);
}

}  // namespace

std::vector<Command> managed_bot_commands() {
  return {
      command<&request_managed_bot_agent>(
          "request_managed_bot_agent", Kind::async,
          {"name", "suggestedUsername", "roleSlugs", "functionalityDescriptor", "confirmQuantityIncrease"}),
      command<&poll_managed_bot_request>("poll_managed_bot_request", Kind::async, {"requestId"}),
  };
}

}  // namespace corvane
