// Sign-in endpoints of the program-mode stand-in, so the whole-program tests
// and the demo can sign in:
//   POST /app/login                    a login token for any e-mail
//   POST /app/auth/desktop/start       a challenge whose connect_url is on this stand-in
//   GET  /app/auth/desktop/connect     "confirms" in the browser: redirects to the callback link
//   POST /app/auth/desktop/exchange    an access token, a refresh token and the user
//   POST /app/auth/desktop/refresh     a fresh access token
//   POST /app/auth/desktop/logout      revokes
// Tests script other answers with /__fake/reply (later routes win).
#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <memory>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

constexpr const char* kChallenge = "fake-challenge-1";
constexpr const char* kCode = "fake-code-1";
constexpr const char* kEmail = "demo@corvane.test";

std::string text_member(const std::string& body, const char* key) {
  auto v = json::parse(body, nullptr, false);
  if (v.is_object() && v.contains(key) && v[key].is_string()) return v[key].get<std::string>();
  return "";
}

void send_json(httplib::Response& res, const json& v) { res.set_content(v.dump(), "application/json"); }

const RouteRegistrar auth("auth", [](FakeService& s) {
  s.on("POST", "/app/login", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"ok", true}, {"token", "fake-login-token"}});
  });
  s.on("POST", "/app/auth/desktop/start", [&s](const httplib::Request& req, httplib::Response& res) {
    std::string state = text_member(req.body, "state");
    send_json(res, {{"ok", true},
                    {"challenge_id", kChallenge},
                    {"state", state},
                    {"connect_url", s.url() + "/app/auth/desktop/connect?challenge_id=" + kChallenge +
                                        "&state=" + query_encode(state)},
                    {"expires_at", "2099-01-01T00:10:00Z"}});
  });
  s.on("GET", "/app/auth/desktop/connect", [](const httplib::Request& req, httplib::Response& res) {
    std::string link = std::string("corvane://auth/callback?code=") + kCode +
                       "&state=" + query_encode(req.get_param_value("state")) +
                       "&challenge_id=" + query_encode(req.get_param_value("challenge_id"));
    res.status = 302;
    res.set_header("Location", link);
    res.set_content("<a href=\"" + link + "\">Return to Corvane Desktop</a>", "text/html");
  });
  auto issued = std::make_shared<std::atomic<int>>(0);  // tokens handed out by this stand-in
  // A fresh token pair, numbered in the order this stand-in hands them out.
  auto next_tokens = [issued] {
    int n = ++*issued;
    return json{{"ok", true},
                          {"access_token", "fake-access-" + std::to_string(n)},
                          {"refresh_token", "fake-refresh-" + std::to_string(n)},
                          {"token_type", "Bearer"},
                          {"expires_at", "2099-01-01T01:00:00Z"},
                          {"refresh_expires_at", "2099-02-01T00:00:00Z"}};
  };
  s.on("POST", "/app/auth/desktop/exchange", [next_tokens](const httplib::Request&, httplib::Response& res) {
    auto answer = next_tokens();
    answer["user"] = {{"email", kEmail}, {"user_id", "user-1"}};
    send_json(res, answer);
  });
  s.on("POST", "/app/auth/desktop/refresh", [next_tokens](const httplib::Request&, httplib::Response& res) {
    send_json(res, next_tokens());
  });
  s.on("POST", "/app/auth/desktop/logout", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"ok", true}, {"revoked", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
