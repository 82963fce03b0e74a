// How the workspace commands reach the service and report a refused action.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "service/http_client.h"
#include "service/json_text.h"
#include "service/outcome.h"
#include "shell/command.h"

namespace corvane {

// The error of every workspace command called while signed out.
inline constexpr std::string_view kNotAuthenticated = "not_authenticated";

// One request through the API client with the session token: fails with
// "not_authenticated" (nothing sent) when there is no session, else as
// api_request does.
Outcome<HttpResponse> signed_in_request(App& app, std::string_view method, std::string_view path,
                                        std::optional<std::string> json_body = std::nullopt);

// The service's own words for a refusal: the "error" member of a JSON object
// body when it is a string (even an empty one).
std::optional<std::string> service_error(const std::optional<json>& body);

// The error of a refused action: the service's own words, else `fixed`.
std::string failed_action(const std::optional<json>& body, std::string_view fixed);
std::string failed_action(const HttpResponse& response, std::string_view fixed);

// A relayed JSON value as a result; nothing relays as null.
Result json_result(const std::optional<json>& value);

}  // namespace corvane
