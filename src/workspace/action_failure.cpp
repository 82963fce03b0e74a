#include "workspace/action_failure.h"

#include "service/base_url.h"

namespace corvane {

Outcome<ServiceReply> service_request(const Token& token, std::string_view method, std::string_view path,
                                      std::optional<std::string> json_body, BodyUse use) {
  auto client = build_api_client(token);
  if (!client) return client.failure();
  HttpRequest request;
  request.method = std::string(method);
  request.url = api_url(path);
  request.json_body = std::move(json_body);

  ServiceReply reply;
  StreamHandler handler;
  handler.on_status = [&](long status) {
    reply.status = status;
    if (use == BodyUse::never) return false;
    return !(use == BodyUse::on_failure && is_success(status));
  };
  handler.on_data = [&](std::string_view chunk) {
    reply.body.append(chunk);
    return true;
  };
  StreamOutcome out = client->stream(request, handler);
  if (!out.status_seen) return fail("Network error: " + out.error);
  if (out.end == StreamEnd::failed) reply.body_failure = out.error;
  return reply;
}

Outcome<ServiceReply> signed_in_request(App& app, std::string_view method, std::string_view path,
                                        std::optional<std::string> json_body, BodyUse use) {
  Token token = current_token(app.state);
  if (!token) return fail(std::string(kNotAuthenticated));
  return service_request(token, method, path, std::move(json_body), use);
}

std::optional<json> reply_json(const ServiceReply& reply) {
  if (reply.body_failure) return std::nullopt;
  return parse_json_value(reply.body);
}

Outcome<json> reply_json_required(const ServiceReply& reply) {
  if (reply.body_failure) return fail("Parse error: " + *reply.body_failure);
  auto v = reply_json(reply);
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

std::string failed_action(const ServiceReply& reply, std::string_view fixed) {
  return failed_action(reply_json(reply), fixed);
}

Result null_result_action(App& app, std::string_view method, std::string_view path,
                          std::optional<std::string> json_body, std::string_view fixed) {
  auto r = signed_in_request(app, method, path, std::move(json_body), BodyUse::on_failure);
  if (!r) return r.failure();
  if (is_success(r->status)) return Result::null();
  return Result::error(failed_action(*r, fixed));
}

Result json_result(const std::optional<json>& value) {
  if (!value) return Result::null();
  return Result::json_text(dump_json(*value));
}

}  // namespace corvane
