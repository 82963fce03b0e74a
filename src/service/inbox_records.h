// The agent inbox: items, the events about them and the service's answers
// under /bridge/inbox.
#pragma once
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/record.h"
#include "service/notification_records.h"

namespace corvane {

// Plain records for the inbox, each pairing its text keys with member pointers in fields(), so
// that code walking the tuple needs no member names. A member left out of the tuple is out of
// reach for such code, so both have to change together. Events come in two forms: the answer with
// its optional parts, and the result that make_events_result builds from it.
struct InboxItem {
  std::string id;
  std::optional<std::string> source_url;
  std::optional<std::string> page_title;
  std::optional<std::string> selected_text;
  std::optional<std::string> intent;
  json payload;  // must appear; null is a value
  // Optional around the list, so absent tags and an empty list stay different values.
  std::optional<std::vector<std::string>> tags;
  std::string status;
  std::string created_at;
  static constexpr std::string_view record_name = "InboxItem";
  static constexpr auto fields() {
    using I = InboxItem;
    return std::tuple{field("id", &I::id),         field("source_url", &I::source_url),
                      field("page_title", &I::page_title), field("selected_text", &I::selected_text),
                      field("intent", &I::intent), field("payload", &I::payload),
                      field("tags", &I::tags),     field("status", &I::status),
                      field("created_at", &I::created_at)};
  }
};

// The item and page members are optional, so an event can stand without them; the other texts are
// plain strings and cannot show that they were absent.
struct InboxEvent {
  std::string event_id;
  std::string type;
  std::optional<std::string> item_id;
  std::string occurred_at;
  std::string title;
  std::string message;
  std::optional<std::string> source_url;
  std::optional<std::string> page_title;
  static constexpr std::string_view record_name = "InboxEvent";
  static constexpr auto fields() {
    using E = InboxEvent;
    return std::tuple{field("event_id", &E::event_id), field("type", &E::type),
                      field("item_id", &E::item_id),   field("occurred_at", &E::occurred_at),
                      field("title", &E::title),       field("message", &E::message),
                      field("source_url", &E::source_url), field("page_title", &E::page_title)};
  }
};

struct InboxEventsResponse {
  // Starts as false, so a record that was never filled in does not read as a success.
  bool ok = false;
  std::optional<std::vector<InboxEvent>> events;
  std::optional<std::string> next_cursor;
  std::optional<std::string> server_time;
  static constexpr std::string_view record_name = "InboxEventsResponse";
  static constexpr auto fields() {
    using R = InboxEventsResponse;
    return std::tuple{field("ok", &R::ok), field("events", &R::events), field("next_cursor", &R::next_cursor),
                      field("server_time", &R::server_time)};
  }
};

// What poll_inbox_events hands the page.
struct InboxEventsResult {
  bool ok = false;
  // Empty both when the answer had no list and when its list was empty; the difference is dropped
  // here.
  std::vector<InboxEvent> events;
  std::string next_cursor;
  std::optional<std::string> server_time;
  static constexpr std::string_view record_name = "InboxEventsResult";
  static constexpr auto fields() {
    using R = InboxEventsResult;
    return std::tuple{field("ok", &R::ok), field("events", &R::events), field("next_cursor", &R::next_cursor),
                      field("server_time", &R::server_time)};
  }
};

// Takes the answer by value so that its list and texts can be moved out; a caller that is done
// with its own copy can move it in.
inline InboxEventsResult make_events_result(InboxEventsResponse r) {
  InboxEventsResult out;
  out.ok = r.ok;
  if (r.events) out.events = std::move(*r.events);
  // Has to run before server_time is moved out in the next step, since the cursor is worked out
  // from both values and a moved-from string has no dependable content.
  out.next_cursor = next_poll_cursor(r.next_cursor, r.server_time);
  out.server_time = std::move(r.server_time);
  return out;
}

// Both texts are optional, so an answer carrying nothing but `ok` can still be held.
struct InboxSubmitResponse {
  bool ok = false;
  std::optional<std::string> id;
  std::optional<std::string> created_at;
  static constexpr std::string_view record_name = "InboxSubmitResponse";
  static constexpr auto fields() {
    using R = InboxSubmitResponse;
    return std::tuple{field("ok", &R::ok), field("id", &R::id), field("created_at", &R::created_at)};
  }
};

struct InboxListResponse {
  bool ok = false;
  // Unlike the events result, this keeps a missing list apart from an empty one, so test it before
  // reading.
  std::optional<std::vector<InboxItem>> items;
  static constexpr std::string_view record_name = "InboxListResponse";
  static constexpr auto fields() {
    using R = InboxListResponse;
    return std::tuple{field("ok", &R::ok), field("items", &R::items)};
  }
};

struct InboxAckResponse {
  bool ok = false;
  static constexpr std::string_view record_name = "InboxAckResponse";
  static constexpr auto fields() { return std::tuple{field("ok", &InboxAckResponse::ok)}; }
};

}  // namespace corvane
