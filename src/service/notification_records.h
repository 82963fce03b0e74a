// Desktop notifications as the service's poll answers them and as the page
// receives them.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/record.h"

namespace corvane {

struct DesktopNotification {
  std::string id;
  std::string type;
  std::string title;
  std::string message;
  std::optional<json> payload;  // any value; null reads as absent
  std::string source;
  std::string created_at;
  static constexpr std::string_view record_name = "DesktopNotification";
  static constexpr auto fields() {
    using N = DesktopNotification;
    return std::tuple{field("id", &N::id),           field("type", &N::type),       field("title", &N::title),
                      field("message", &N::message), field("payload", &N::payload), field("source", &N::source),
                      field("created_at", &N::created_at)};
  }
};

// The answer of POST /bridge/desktop/notifications/poll.
struct DesktopNotifPollResponse {
  bool ok = false;
  std::optional<std::vector<DesktopNotification>> notifications;
  std::optional<std::string> next_cursor;
  std::optional<std::string> server_time;
  static constexpr std::string_view record_name = "DesktopNotifPollResponse";
  static constexpr auto fields() {
    using R = DesktopNotifPollResponse;
    return std::tuple{field("ok", &R::ok), field("notifications", &R::notifications),
                      field("next_cursor", &R::next_cursor), field("server_time", &R::server_time)};
  }
};

// What poll_desktop_notifications hands the page.
struct DesktopNotifPollResult {
  bool ok = false;
  std::vector<DesktopNotification> notifications;
  std::string next_cursor;  // never null: falls back to the server time, then ""
  std::optional<std::string> server_time;
  static constexpr std::string_view record_name = "DesktopNotifPollResult";
  static constexpr auto fields() {
    using R = DesktopNotifPollResult;
    return std::tuple{field("ok", &R::ok), field("notifications", &R::notifications),
                      field("next_cursor", &R::next_cursor), field("server_time", &R::server_time)};
  }
};

// The cursor the page polls from next: the service's own cursor (an empty one
// included), else its clock, else "".
inline std::string next_poll_cursor(const std::optional<std::string>& next_cursor,
                                    const std::optional<std::string>& server_time) {
  if (next_cursor) return *next_cursor;
  if (server_time) return *server_time;
  return {};
}

inline DesktopNotifPollResult make_poll_result(DesktopNotifPollResponse r) {
  DesktopNotifPollResult out;
  out.ok = r.ok;
  if (r.notifications) out.notifications = std::move(*r.notifications);
  out.next_cursor = next_poll_cursor(r.next_cursor, r.server_time);
  out.server_time = std::move(r.server_time);
  return out;
}

}  // namespace corvane
