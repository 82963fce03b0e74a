#include "workspace/action_failure.h"

#include "service/service_client.h"

namespace corvane {

Outcome<HttpResponse> signed_in_request(App& app, std::string_view method, std::string_view path,
                                        std::optional<std::string> json_body) {
  Token token = current_token(app.state);
  if (!token) return fail(std::string(kNotAuthenticated));
  return api_request(token, method, path, std::move(json_body));
}

std::optional<std::string> service_error(const std::optional<json>& body) {
  if (!body || !body->is_object()) return std::nullopt;
  auto it = body->find("error");
  if (it == body->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string failed_action(const std::optional<json>& body, std::string_view fixed) {
  if (auto words = service_error(body)) return *words;
  return std::string(fixed);
}

std::string failed_action(const HttpResponse& response, std::string_view fixed) {
  return failed_action(read_body_lenient(response), fixed);
}

Result json_result(const std::optional<json>& value) {
  if (!value) return Result::null();
  return Result::json_text(dump_json(*value));
}

}  // namespace corvane
