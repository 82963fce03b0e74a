/*
 * Turns service replies into command results and words the refusals. A command that needs the JSON
 * fails when the body cannot be read, while a refusal is read leniently, so a broken body yields
 * the fixed text instead of hiding the refusal behind a parse error.
 */
#include "workspace/action_failure.h"

#include "service/base_url.h"

namespace corvane {

Outcome<json> reply_json_required(const HttpResponse& reply) {
  if (reply.body_error) return fail("Parse error: " + *reply.body_error);
  auto v = read_body_lenient(reply);
  if (!v) return fail(parse_error());
  return std::move(*v);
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

std::string failed_action(const HttpResponse& reply, std::string_view fixed) {
  return failed_action(read_body_lenient(reply), fixed);
}

Result null_result_action(App& app, std::string_view method, std::string_view path,
                          std::optional<std::string> json_body, std::string_view fixed) {
  auto r = signed_in_request(app.session_token(), method, path, std::move(json_body), failure_body);
  if (!r) return r.failure();
  // The status alone settles success, so an action the service has carried out still answers null
  // when its body is broken.
  if (is_success(r->status)) return Result::null();
  return Result::error(failed_action(*r, fixed));
}

Result json_result(const std::optional<json>& value) {
  if (!value) return Result::null();
  return Result::json_text(dump_json(*value));
}

}  // namespace corvane
