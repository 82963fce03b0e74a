// The session (bearer token and account e-mail, in memory only) and the
// commands that relay the browser sign-in steps to the service.
#include <spdlog/spdlog.h>

#include "base/utf8_text.h"
#include "service/base_url.h"
#include "service/service_client.h"
#include "service/sign_in_records.h"
#include "shell/command_table.h"

namespace corvane {
namespace {

constexpr std::string_view kRedirectUri = "corvane://auth/callback";
constexpr std::string_view kLoginRefused =
    "Login not supported in native app. Please use save_api_key with your consumer API key.";

// Each slot under its own lock, one after another, never two at once.
void store_session(AppState& state, std::string token, std::optional<std::string> email) {
  state.auth_token.set(std::move(token));
  if (email) state.user_email.set(std::move(email));
}

void end_session(AppState& state) {
  state.auth_token.set(std::nullopt);
  state.user_email.set(std::nullopt);
  state.agent_unread.set(0);
}

// One browser sign-in step: POST the body, test the status, read the answer
// as record R, apply the step's slot writes and give the record back whole.
// Nothing is written to the session unless the answer was read.
template <class R, class Apply>
Result sign_in_step(std::string_view step, std::string url, const json& body, const Token& bearer, Apply apply) {
  HttpClient client = build_sign_in_client();
  HttpRequest req;
  req.method = "POST";
  req.url = std::move(url);
  req.json_body = dump_json(body);
  if (bearer) req.headers.push_back({"Authorization", "Bearer " + *bearer});
  auto response = send_request(client, req);
  if (!response) return response.failure();
  if (!is_success(response->status)) {
    return Result::error("Desktop auth " + std::string(step) + " failed: HTTP " + std::to_string(response->status) +
                         " (" + utf8_lossy(response->body) + ")");
  }
  auto record = read_body<R>(*response);
  if (!record) return record.failure();
  apply(*record);
  return Result::of(*record);
}

Result save_api_key(App& app, std::string api_key, std::string email) {
  store_session(app.state, std::move(api_key), email);
  spdlog::info("API key saved for {}", email);
  return Result::null();
}

Result save_session(App& app, std::string token, std::string user) {
  store_session(app.state, std::move(token), std::move(user));
  return Result::null();
}

Result clear_session(App& app) {
  end_session(app.state);
  spdlog::info("Session cleared");
  return Result::null();
}

// The direct e-mail-and-password login. The service answers the credential
// under "token" (or, without that key, "api_key"); anything else is refused
// with the one text that points to save_api_key.
Result auth_login(App& app, std::string email, std::string password) {
  HttpRequest req;
  req.method = "POST";
  req.url = api_url("/app/login");
  req.json_body = dump_json(json::object({{"email", email}, {"password", password}}));
  auto response = send_request(build_login_client(), req);
  if (!response) return response.failure();
  if (!is_success(response->status)) return Result::error(std::string(kLoginRefused));

  std::optional<json> body = read_body_lenient(*response);
  const json* credential = nullptr;
  if (body && body->is_object()) {
    auto it = body->find("token");
    if (it == body->end()) it = body->find("api_key");
    if (it != body->end()) credential = &*it;
  }
  if (!credential || !credential->is_string()) return Result::error(std::string(kLoginRefused));

  std::string token = credential->get<std::string>();
  store_session(app.state, token, email);
  spdlog::info("Login successful for {}", email);
  return Result::of(token);
}

Result desktop_auth_start(App&, std::string code_challenge, std::string state_value, std::string platform,
                          std::string device_name) {
  // One resolution for both, so the service is told the very origin it is asked at.
  std::string base = resolve_base_url();
  json body = json::object({{"app_base_url", base},
                            {"code_challenge", code_challenge},
                            {"device_name", device_name},
                            {"platform", platform},
                            {"redirect_uri", std::string(kRedirectUri)},
                            {"state", state_value}});
  return sign_in_step<DesktopAuthStartResponse>("start", base + "/app/auth/desktop/start", body, std::nullopt,
                                                [](const DesktopAuthStartResponse&) {});
}

Result desktop_auth_exchange(App& app, std::string challenge_id, std::string code, std::string code_verifier,
                             std::string platform, std::string device_name) {
  json body = json::object({{"challenge_id", challenge_id},
                            {"code", code},
                            {"code_verifier", code_verifier},
                            {"device_name", device_name},
                            {"platform", platform}});
  return sign_in_step<DesktopAuthExchangeResponse>(
      "exchange", api_url("/app/auth/desktop/exchange"), body, std::nullopt,
      [&](const DesktopAuthExchangeResponse& r) {
        std::optional<std::string> email;
        if (r.user && r.user->email) email = r.user->email;
        store_session(app.state, r.access_token, std::move(email));
      });
}

Result desktop_auth_refresh(App& app, std::string refresh_token) {
  return sign_in_step<DesktopAuthRefreshResponse>(
      "refresh", api_url("/app/auth/desktop/refresh"), json::object({{"refresh_token", refresh_token}}),
      std::nullopt, [&](const DesktopAuthRefreshResponse& r) { store_session(app.state, r.access_token, std::nullopt); });
}

Result desktop_auth_logout(App& app, std::string refresh_token) {
  // The credential held now is the one sent, whatever happens to it meanwhile.
  Token bearer = app.session_token();
  return sign_in_step<DesktopAuthLogoutResponse>(
      "logout", api_url("/app/auth/desktop/logout"), json::object({{"refresh_token", refresh_token}}), bearer,
      [&](const DesktopAuthLogoutResponse&) { end_session(app.state); });
}

}  // namespace

std::vector<Command> session_commands() {
  return {
      command<&save_api_key>("save_api_key", Kind::sync, {"apiKey", "email"}),
      command<&save_session>("save_session", Kind::sync, {"token", "user"}),
      command<&clear_session>("clear_session", Kind::sync),
      // A login may wait up to its own 120 s bound, so it gets a thread of its own.
      command<&auth_login>("auth_login", Kind::async_long, {"email", "password"}),
      command<&desktop_auth_start>("desktop_auth_start", Kind::async,
                                   {"codeChallenge", "stateValue", "platform", "deviceName"}),
      command<&desktop_auth_exchange>("desktop_auth_exchange", Kind::async,
                                      {"challengeId", "code", "codeVerifier", "platform", "deviceName"}),
      command<&desktop_auth_refresh>("desktop_auth_refresh", Kind::async, {"refreshToken"}),
      command<&desktop_auth_logout>("desktop_auth_logout", Kind::async, {"refreshToken"}),
  };
}

}  // namespace corvane
