// Desktop notifications and the agent inbox: one POST each to the service's
// bridge endpoints, polled with cursors the page keeps.
#include <spdlog/spdlog.h>

#include "service/base_url.h"
#include "service/inbox_records.h"
#include "service/inbox_submit_payload.h"
#include "service/notification_records.h"
#include "service/service_client.h"
#include "shell/command_table.h"

namespace corvane {
namespace {

// Sent as the limit by the notification poll and the inbox list. poll_inbox_events falls back to
// it only when the page names no limit of its own.
constexpr std::uint32_t kPageSize = 50;

// POSTs the JSON text `body` to `path` with the session's token and reads the
// answer, the body only for the statuses `wanted` names.
Outcome<HttpResponse> bridge_post(const Token& session, std::string_view path, std::string body,
                                  const BodyWanted& wanted, SignedOut refusal = SignedOut::sentence) {
  return signed_in_request(session, "POST", path, std::move(body), wanted, refusal);
}

// The three reading commands: a failed status is logged and reported with an
// excerpt of the body; success is read as T.
template <class T>
Outcome<T> bridge_read(const Token& session, std::string_view path, const json& body, std::string_view what) {
  // The error text below quotes the answer, so the body of a failed status is wanted here too. The
  // two ack commands pass success_body instead and report a failure by its status alone.
  auto f = bridge_post(session, path, dump_json(body), BodyWanted{});
  if (!f) return f.failure();
  if (!is_success(f->status)) {
    // When reading the body broke off, the excerpt is made from empty text, so a partial body is
    // never quoted. With status 503 and the excerpt "busy" the page gets "API error: HTTP 503
    // (busy)".
    std::string excerpt = body_excerpt(f->body_error ? std::string_view() : std::string_view(f->body));
    spdlog::error("{} failed ({}): {}", what, f->status, excerpt);
    return fail("API error: HTTP " + std::to_string(f->status) + " (" + excerpt + ")");
  }
  return read_body<T>(*f);
}

// An absent cursor becomes an explicit JSON null, so the "cursor" key is in every poll's body. An
// empty string counts as a cursor and is sent as "".
json cursor_value(const std::optional<std::string>& cursor) { return cursor ? json(*cursor) : json(nullptr); }

Result poll_desktop_notifications(App& app, std::optional<std::string> cursor) {
  json body = {{"cursor", cursor_value(cursor)}, {"limit", kPageSize}};
  auto r = bridge_read<DesktopNotifPollResponse>(app.session_token(), "/bridge/desktop/notifications/poll",
                                                 body, "Desktop notifications poll");
  if (!r) return r.failure();
  return Result::of(make_poll_result(std::move(*r)));
}

// The ids go out as given, with no check for duplicates or an empty list. The answer is not mapped
// to a record: it is parsed to make sure it is JSON and then written out again, so the page
// receives whatever fields the service sent.
Result ack_desktop_notifications(App& app, std::vector<std::string> ids) {
  auto f = bridge_post(app.session_token(), "/bridge/desktop/notifications/ack", dump_json(json{{"ids", ids}}),
                       success_body);
  if (!f) return f.failure();
  if (!is_success(f->status)) return Result::error(api_status_error(f->status));
  // Comes before parsing, so text whose reading failed is reported with its own cause and not as
  // malformed JSON.
  if (f->body_error) return Result::error("Parse error: " + *f->body_error);
  auto v = parse_json_text(f->body);
  if (!v) return Result::error(parse_error());
  return Result::json_text(dump_json(v->value));
}

Result list_inbox_items(App& app) {
  json body = {{"limit", kPageSize}, {"status", "pending"}};
  auto r = bridge_read<InboxListResponse>(app.session_token(), "/bridge/inbox/list", body, "Inbox list");
  if (!r) return r.failure();
  // An answer without "items" counts as an empty list, which also brings the unread count below to
  // 0 instead of leaving the old one standing.
  std::vector<InboxItem> items = r->items ? std::move(*r->items) : std::vector<InboxItem>{};
  std::uint32_t pending = 0;
  // Each comparison adds 1 or 0: statuses "pending", "done", "pending" give 2. The statuses are
  // counted although the request already asks for pending items, and only items in this answer
  // count, not those beyond the page limit.
  for (const auto& item : items) pending += item.status == "pending";
  // Replaces the shared count rather than adding to it. The early return above leaves the previous
  // count in place when the request fails.
  app.state.agent_unread.set(pending);
  return Result::of(items);
}

Result poll_inbox_events(App& app, std::optional<std::string> cursor, std::optional<std::uint32_t> limit) {
  // Only an absent limit becomes 50; a given one is passed on unchanged, 0 included.
  json body = {{"cursor", cursor_value(cursor)}, {"limit", limit.value_or(kPageSize)}};
  auto r = bridge_read<InboxEventsResponse>(app.session_token(), "/bridge/inbox/events", body, "Inbox events poll");
  if (!r) return r.failure();
  return Result::of(make_events_result(std::move(*r)));
}

// Wraps the single id in a list, so "abc" is sent as {"ids":["abc"]}. The unread count is not
// touched here; list_inbox_items sets it anew.
Result ack_inbox_item(App& app, std::string item_id) {
  auto f = bridge_post(app.session_token(), "/bridge/inbox/ack", dump_json(json{{"ids", json::array({item_id})}}),
                       success_body);
  if (!f) return f.failure();
  if (!is_success(f->status)) return Result::error(api_status_error(f->status));
  auto r = read_body<InboxAckResponse>(*f);
  if (!r) return r.failure();
  return Result::of(*r);
}

// The source URL as the log shows it: quoted with JSON's escapes, so a line
// break or quote inside it cannot forge another log line.
std::string quoted_or_none(const std::optional<std::string>& s) { return s ? to_json_text(*s) : "none"; }

Result submit_to_inbox(App& app, InboxSubmitPayload payload) {
  // The token is settled before anything is logged or sent, so a signed-out user gets the refusal
  // with the hint and no "Submitting" line appears in the log.
  auto token = signed_in_token(app.session_token(), SignedOut::with_hint);
  if (!token) return token.failure();
  spdlog::info("Submitting to agent inbox: {}", quoted_or_none(payload.source_url));

  // 401 and 403 end the call before the body is read.
  auto sent = bridge_post(*token, "/bridge/inbox", to_json_text(payload),
                          [](long status) { return status != 401 && status != 403; });
  if (!sent) return sent.failure();
  const HttpResponse& f = *sent;
  // Must precede the general status check, which would otherwise turn a rejected session into
  // "Server error: HTTP 401".
  if (f.status == 401 || f.status == 403) return Result::error(std::string(kNotAuthenticated));
  if (!is_success(f.status)) {
    spdlog::error("Inbox submit failed ({}): {}", f.status, f.body_error ? std::string() : f.body);
    return Result::error("Server error: HTTP " + std::to_string(f.status));
  }
  auto r = read_body<InboxSubmitResponse>(f);
  if (!r) return r.failure();
  // The id is optional in the answer: without one the log shows "?" and the call still succeeds.
  spdlog::info("Inbox item created: id={}", r->id.value_or("?"));
  return Result::of(*r);
}

}  // namespace

// The keys in braces are the page's argument names, in the order of each function's parameters
// after App&, so the two must be changed together.
std::vector<Command> inbox_commands() {
  return {
      command<&poll_desktop_notifications>("poll_desktop_notifications", Kind::async, {"cursor"}),
      command<&ack_desktop_notifications>("ack_desktop_notifications", Kind::async, {"ids"}),
      command<&list_inbox_items>("list_inbox_items", Kind::async),
      command<&poll_inbox_events>("poll_inbox_events", Kind::async, {"cursor", "limit"}),
      command<&ack_inbox_item>("ack_inbox_item", Kind::async, {"itemId"}),
      command<&submit_to_inbox>("submit_to_inbox", Kind::async, {"payload"}),
  };
}

}  // namespace corvane
