// How the workspace commands reach the service and report a refused action.
//
// A reply carries its status as soon as the response's headers are complete,
// so a body that stops short (a time-out, a dropped connection) counts as a
// body that cannot be read rather than as a request that was never answered,
// and a body that a command does not need is not waited for.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "service/json_text.h"
#include "service/outcome.h"
#include "service/record.h"
#include "service/service_client.h"
#include "shell/command.h"

namespace corvane {

// The error of every workspace command called while signed out.
inline constexpr std::string_view kNotAuthenticated = "not_authenticated";

// Whether a command looks at the body of the answer.
enum class BodyUse {
  always,
  on_failure,  // only when the status is outside 200-299
  never,
};

struct ServiceReply {
  long status = 0;
  std::string body;                         // empty when it was not read
  std::optional<std::string> body_failure;  // why the body could not be read whole
};

// One JSON request through the API client for `token`; fails with
// "Network error: {}" when no answer arrived.
Outcome<ServiceReply> service_request(const Token& token, std::string_view method, std::string_view path,
                                      std::optional<std::string> json_body, BodyUse use);

// The same with the session token; fails with "not_authenticated" (nothing
// sent) when there is no session.
Outcome<ServiceReply> signed_in_request(App& app, std::string_view method, std::string_view path,
                                        std::optional<std::string> json_body = std::nullopt,
                                        BodyUse use = BodyUse::always);

// The body as any JSON value; nothing when it is unreadable or not JSON.
std::optional<json> reply_json(const ServiceReply& reply);
// The body as any JSON value, or "Parse error: {}".
Outcome<json> reply_json_required(const ServiceReply& reply);

// The body as record T, or "Parse error: {}".
template <class T>
Outcome<T> read_reply(const ServiceReply& reply) {
  if (reply.body_failure) return fail("Parse error: " + *reply.body_failure);
  auto v = read_text<T>(reply.body);
  if (!v) return fail(parse_error());
  return v;
}

// The service's own words for a refusal: the "error" member of a JSON object
// body when it is a string (even an empty one).
std::optional<std::string> service_error(const std::optional<json>& body);

// The error of a refused action: the service's own words, else `fixed`.
std::string failed_action(const std::optional<json>& body, std::string_view fixed);
std::string failed_action(const ServiceReply& reply, std::string_view fixed);

// An action whose success answers null: the body is read only on refusal,
// which fails with the service's words, else `fixed`.
Result null_result_action(App& app, std::string_view method, std::string_view path,
                          std::optional<std::string> json_body, std::string_view fixed);

// A relayed JSON value as a result; nothing relays as null.
Result json_result(const std::optional<json>& value);

}  // namespace corvane
