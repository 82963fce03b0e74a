// The one request path of every service command: the token check with its
// signed-out refusals, the client variant with its headers and time-outs,
// the send, the status test, the body reading and the common error strings.
// It is given the session's token; it knows nothing of the application.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/outcome.h"
#include "base/record.h"
#include "service/http_client.h"

namespace corvane {

// The session's bearer token; nothing when signed out.
using Token = std::optional<std::string>;

// What a command called while signed out answers. The page tells these
// texts apart, so each family of commands keeps its own.
enum class SignedOut {
  code,       // "not_authenticated": most commands
  sentence,   // "Not authenticated": the notification and inbox reads
  with_hint,  // "Not authenticated — call save_api_key first": submit_to_inbox
};
// Also what a refused token (401, 403) turns into where a command says so.
inline constexpr std::string_view kNotAuthenticated = "not_authenticated";

// The token a signed-in request goes with, or the refusal when signed out
// (and then nothing may be sent).
Outcome<std::string> signed_in_token(const Token& session, SignedOut refusal = SignedOut::code);

// Time-outs of the client variants; tests shorten them.
struct ServiceTimeouts {
  Millis api{15000};
  Millis long_request{120000};
  Millis stream_connect{15000};
  Millis download{120000};
  Millis sign_in{15000};
  Millis upload{120000};
  Millis stream_idle{60000};
  Millis login{120000};  // our own bound, so a silent server cannot hold a login forever
};
ServiceTimeouts& service_timeouts();

// Content-Type and Accept "application/json", and "Bearer {token}" when a
// token is given; fails when the token cannot form a header value.
Outcome<std::vector<HttpHeader>> default_api_headers(const Token& token);

// The variants with the default API headers. A token that cannot form a
// header fails with "Network error: {}".
Outcome<HttpClient> build_api_client(const Token& token);          // 15 s total
Outcome<HttpClient> build_quick_chat_client(const Token& token);   // 120 s total
Outcome<HttpClient> build_stream_client(const Token& token);       // 15 s connect
// Without the program's headers: sign-in (15 s), upload (120 s), login (120 s).
HttpClient build_sign_in_client();
HttpClient build_upload_client();
HttpClient build_login_client();

// Sends and maps "no answer" to "Network error: {}"; a body that breaks off
// after the status stays in the response's `body_error`.
Outcome<HttpResponse> send_request(const HttpClient& client, const HttpRequest& request,
                                   const BodyWanted& wanted = {});

// A JSON request through the API-header client for `token`:
// method, base URL + path, optional JSON body text.
Outcome<HttpResponse> api_request(const Token& token, std::string_view method, std::string_view path,
                                  std::optional<std::string> json_body = std::nullopt,
                                  const BodyWanted& wanted = {});

// The same with the session's token: the signed-out refusal when there is
// none (nothing sent), and "Network error: {}" when no answer arrived.
Outcome<HttpResponse> signed_in_request(const Token& session, std::string_view method, std::string_view path,
                                        std::optional<std::string> json_body = std::nullopt,
                                        const BodyWanted& wanted = {}, SignedOut refusal = SignedOut::code);

// Success is a status of 200-299.
inline bool is_success(long status) { return status >= 200 && status <= 299; }

// "API error: HTTP {}".
std::string api_status_error(long status);
// The body text cut to 160 characters with "..." after, or "empty response body".
std::string body_excerpt(std::string_view body);

// The one text for a body that is not the expected record.
inline constexpr std::string_view kDecodeError = "error decoding response body";
std::string parse_error();  // "Parse error: error decoding response body"

// Reads a success body as record T: "Parse error: {}" with the transfer's
// failure when the body did not arrive whole, else parse_error().
template <class T>
Outcome<T> read_body(const HttpResponse& response) {
  if (response.body_error) return fail("Parse error: " + *response.body_error);
  auto v = read_text<T>(response.body);
  if (!v) return fail(parse_error());
  return v;
}

// Reads the body as any JSON value; nothing when it is not JSON or did not
// arrive whole.
std::optional<json> read_body_lenient(const HttpResponse& response);

}  // namespace corvane
