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

#include "base/json_text.h"
#include "base/outcome.h"
#include "base/record.h"
#include "service/service_client.h"
#include "shell/command.h"

namespace corvane {

// The body as any JSON value, or "Parse error: {}".
Outcome<json> reply_json_required(const HttpResponse& reply);

// The service's own words for a refusal: the "error" member of a JSON object
// body when it is a string (even an empty one).
std::optional<std::string> service_error(const std::optional<json>& body);

// The error of a refused action: the service's own words, else `fixed`.
std::string failed_action(const std::optional<json>& body, std::string_view fixed);
std::string failed_action(const HttpResponse& reply, std::string_view fixed);

// An action whose success answers null: the body is read only on refusal,
// which fails with the service's words, else `fixed`.
Result null_result_action(App& app, std::string_view method, std::string_view path,
                          std::optional<std::string> json_body, std::string_view fixed);

// A relayed JSON value as a result; nothing relays as null.
Result json_result(const std::optional<json>& value);

}  // namespace corvane
