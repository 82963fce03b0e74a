// The answers of the browser sign-in endpoints under "/app/auth/desktop/".
// Each is read from the answer body and written back whole as the command's
// result, so the page sees exactly these keys in this order.
#pragma once
#include <optional>
#include <string>
#include <tuple>

#include "base/record.h"

namespace corvane {

// Opens a browser sign-in. Nothing from it is stored in the session, and desktop_auth_exchange
// takes the challenge id as an argument, so the page has to hold on to it.
struct DesktopAuthStartResponse {
  // Relayed, not tested: sign_in_step goes by the HTTP status and by whether the record can be
  // read.
  bool ok = false;
  std::string challenge_id;
  std::string state;
  std::string connect_url;
  std::optional<std::string> expires_at;

  static constexpr std::string_view record_name = "DesktopAuthStartResponse";
  static constexpr auto fields() {
    using R = DesktopAuthStartResponse;
    // Ties each JSON key to its member; a member left out here would be neither read nor written.
    return std::tuple{field("ok", &R::ok), field("challenge_id", &R::challenge_id), field("state", &R::state),
                      field("connect_url", &R::connect_url), field("expires_at", &R::expires_at)};
  }
};

// The signed-in user inside the exchange answer.
struct DesktopAuthUser {
  // Reaches the session only when both the user and this field are present; otherwise the e-mail
  // already stored there stays.
  std::optional<std::string> email;
  std::optional<std::string> user_id;

  static constexpr std::string_view record_name = "DesktopAuthUser";
  static constexpr auto fields() {
    using R = DesktopAuthUser;
    return std::tuple{field("email", &R::email), field("user_id", &R::user_id)};
  }
};

// The access token is stored in the session before the record goes back to the page.
struct DesktopAuthExchangeResponse {
  bool ok = false;
  std::string access_token;
  // Not kept in the session: the page must pass it in again to refresh or log out.
  std::string refresh_token;
  std::optional<std::string> token_type;
  std::optional<std::string> expires_at;
  std::optional<std::string> refresh_expires_at;
  std::optional<DesktopAuthUser> user;

  static constexpr std::string_view record_name = "DesktopAuthExchangeResponse";
  static constexpr auto fields() {
    using R = DesktopAuthExchangeResponse;
    return std::tuple{field("ok", &R::ok),
                      field("access_token", &R::access_token),
                      field("refresh_token", &R::refresh_token),
                      field("token_type", &R::token_type),
                      field("expires_at", &R::expires_at),
                      field("refresh_expires_at", &R::refresh_expires_at),
                      field("user", &R::user)};
  }
};

// The exchange answer without a user. A refresh replaces the session's access token and leaves its
// e-mail alone.
struct DesktopAuthRefreshResponse {
  bool ok = false;
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> token_type;
  std::optional<std::string> expires_at;
  std::optional<std::string> refresh_expires_at;

  static constexpr std::string_view record_name = "DesktopAuthRefreshResponse";
  static constexpr auto fields() {
    using R = DesktopAuthRefreshResponse;
    return std::tuple{field("ok", &R::ok),
                      field("access_token", &R::access_token),
                      field("refresh_token", &R::refresh_token),
                      field("token_type", &R::token_type),
                      field("expires_at", &R::expires_at),
                      field("refresh_expires_at", &R::refresh_expires_at)};
  }
};

// The session is cleared only after this record has been read, so a failed logout leaves the user
// signed in.
struct DesktopAuthLogoutResponse {
  bool ok = false;
  // Does not affect the clearing: false or absent ends the local session just as true does.
  std::optional<bool> revoked;

  static constexpr std::string_view record_name = "DesktopAuthLogoutResponse";
  static constexpr auto fields() {
    using R = DesktopAuthLogoutResponse;
    return std::tuple{field("ok", &R::ok), field("revoked", &R::revoked)};
  }
};

}  // namespace corvane
