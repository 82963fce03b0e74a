/*
 * Builds HTTP clients, sends requests through them and words each failure as text a command can
 * return unchanged. A signed-in call runs from signed_in_request through signed_in_token to
 * api_request, which builds a fresh client, forms the URL and passes both to send_request. The
 * first failed step ends the chain, so without a token nothing is sent. An HTTP error status is no
 * failure here; callers test it with is_success.
 */
#include "service/service_client.h"

#include "base/utf8_text.h"
#include "service/base_url.h"

namespace corvane {

// One shared instance, handed out by reference. A client copies its limits when built, so a change
// reaches only clients built afterwards.
ServiceTimeouts& service_timeouts() {
  static ServiceTimeouts t;
  return t;
}

Outcome<std::vector<HttpHeader>> default_api_headers(const Token& token) {
  std::vector<HttpHeader> h{{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  // Tests presence, not content: an empty token still yields an Authorization header.
  if (token) {
    std::string value = "Bearer " + *token;
    if (!is_valid_header_value(value)) return fail("builder error: failed to parse header value");
    h.push_back({"Authorization", std::move(value)});
  }
  return h;
}

namespace {
Outcome<HttpClient> api_header_client(const Token& token, std::optional<Millis> total, std::optional<Millis> connect) {
  auto headers = default_api_headers(token);
  // Same prefix as a failed send, though nothing was sent: "Network error: builder error: failed
  // to parse header value".
  if (!headers) return fail("Network error: " + headers.error());
  ClientConfig c;
  c.default_headers = std::move(headers.value());
  c.total_timeout = total;
  c.connect_timeout = connect;
  return HttpClient(std::move(c));
}
}  // namespace

Outcome<HttpClient> build_api_client(const Token& token) {
  return api_header_client(token, service_timeouts().api, std::nullopt);
}
Outcome<HttpClient> build_quick_chat_client(const Token& token) {
  return api_header_client(token, service_timeouts().long_request, std::nullopt);
}
Outcome<HttpClient> build_stream_client(const Token& token) {
  // The total limit stays unset because it would cut off a stream that is still delivering.
  return api_header_client(token, std::nullopt, service_timeouts().stream_connect);
}

// No token enters the headers of this and the next two clients, so building them has no failure to
// report.
HttpClient build_sign_in_client() {
  ClientConfig c;
  c.total_timeout = service_timeouts().sign_in;
  return HttpClient(c);
}
HttpClient build_upload_client() {
  ClientConfig c;
  c.total_timeout = service_timeouts().upload;
  return HttpClient(c);
}
HttpClient build_login_client() {
  ClientConfig c;
  c.total_timeout = service_timeouts().login;
  return HttpClient(c);
}

Outcome<std::string> signed_in_token(const Token& session, SignedOut refusal) {
  if (session) return *session;
  switch (refusal) {
    case SignedOut::sentence: return fail("Not authenticated");
    case SignedOut::with_hint: return fail("Not authenticated — call save_api_key first");
    case SignedOut::code: break;
  }
  return fail(std::string(kNotAuthenticated));
}

Outcome<HttpResponse> send_request(const HttpClient& client, const HttpRequest& request, const BodyWanted& wanted) {
  auto r = client.send(request, wanted);
  if (!r) return fail("Network error: " + r.error());
  return r;
}

Outcome<HttpResponse> api_request(const Token& token, std::string_view method, std::string_view path,
                                  std::optional<std::string> json_body, const BodyWanted& wanted) {
  auto client = build_api_client(token);
  if (!client) return client.failure();
  HttpRequest req;
  req.method = std::string(method);
  req.url = api_url(path);
  req.json_body = std::move(json_body);
  return send_request(*client, req, wanted);
}

Outcome<HttpResponse> signed_in_request(const Token& session, std::string_view method, std::string_view path,
                                        std::optional<std::string> json_body, const BodyWanted& wanted,
                                        SignedOut refusal) {
  auto token = signed_in_token(session, refusal);
  if (!token) return token.failure();
  return api_request(*token, method, path, std::move(json_body), wanted);
}

std::string api_status_error(long status) { return "API error: HTTP " + std::to_string(status); }

std::string body_excerpt(std::string_view body) {
  if (body.empty()) return "empty response body";
  // The cut is a byte offset found by counting characters. 160 ASCII characters come back whole;
  // 161 become the first 160 plus "...".
  std::size_t cut = first_chars_length(body, 160);
  if (cut >= body.size()) return std::string(body);
  return std::string(body.substr(0, cut)) + "...";
}

std::string parse_error() { return "Parse error: " + std::string(kDecodeError); }

std::optional<json> read_body_lenient(const HttpResponse& response) {
  // Checked before parsing because a truncated body can still be valid JSON, such as 12 left from
  // 123.
  if (response.body_error) return std::nullopt;
  return parse_json_value(response.body);
}

}  // namespace corvane
