// Default notification and inbox routes of the program-mode stand-in. The
// inbox is kept in memory: a submitted item is pending until it is
// acknowledged, and each change is an event that the event poll hands out
// after its cursor. Desktop notifications wait in memory until acknowledged.
// A cursor is the number of entries already handed out, or a time (the page
// starts from the time it signed in): then what happened after that time.
//   POST /__fake/inbox/push          {"type": "inbox_new" (default) |
//        "inbox_completed", "text", "item_id"}: a new pending item with that
//        text, or the item (else the oldest pending one) marked done
//   POST /__fake/notifications/push  {"title", "message", "type"}
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

using Millis = long long;

Millis now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Adding 1000 and dropping the first digit pads the milliseconds to three places: 5007 leaves 7,
// which becomes 1007, then "007", giving "1970-01-01T00:00:05.007Z".
std::string time_text(Millis ms) {
  std::time_t t = static_cast<std::time_t>(ms / 1000);
  char buf[40];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return std::string(buf) + "." + std::to_string(1000 + ms % 1000).substr(1) + "Z";
}

std::string now_text() { return time_text(now_ms()); }

// "2026-03-02T10:00:00.000Z" (fraction optional) as milliseconds.
std::optional<Millis> parse_time(const std::string& text) {
  std::tm tm{};
  int ms = 0;
  char frac[8] = {0};
  // The six date and time fields must all be read; the fraction is a seventh and may be missing,
  // which leaves `frac` empty and the milliseconds at 0.
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d.%3[0-9]", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                  &tm.tm_min, &tm.tm_sec, frac) < 6)
    return std::nullopt;
  // Padding on the right keeps the fraction's place value: "5" becomes "500" and means 500 ms,
  // "05" becomes "050" and means 50.
  if (frac[0]) ms = std::atoi((std::string(frac) + "00").substr(0, 3).c_str());
  // struct tm counts years from 1900 and months from 0. timegm then reads the fields as UTC,
  // whatever the local time zone.
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return static_cast<Millis>(timegm(&tm)) * 1000 + ms;
}

// Where a poll starts: a count of entries already handed out, or the first
// entry after a time.
std::size_t start_of(const json& body, const std::vector<Millis>& times) {
  // Without a string cursor the poll starts at the first entry.
  if (!body.contains("cursor") || !body["cursor"].is_string()) return 0;
  const std::string cursor = body["cursor"].get<std::string>();
  // Digits alone are a count; a time contains dashes and falls through to parse_time. A count past
  // the end is cut to the number of entries, so "7" with 4 entries gives 4, and a number too large
  // for stoul also means the end.
  if (!cursor.empty() && cursor.find_first_not_of("0123456789") == std::string::npos) {
    try {
      return std::min<std::size_t>(std::stoul(cursor), times.size());
    } catch (...) {
      return times.size();
    }
  }
  auto since = parse_time(cursor);
  if (!since) return 0;
  // `times` is in order of arrival, and an entry at exactly the given time counts as already seen.
  // With times 1000, 2000, 3000 and a cursor time of 2000, the poll starts at index 2.
  std::size_t i = 0;
  while (i < times.size() && times[i] <= *since) ++i;
  return i;
}

// `events` and `event_times` run in parallel, as do `notifications` and `notification_times`:
// index i in one belongs to index i in the other. None of them shrinks, which keeps count cursors
// valid between polls. `acknowledged` concerns notifications only; inbox items carry their own
// status.
struct Inbox {
  std::mutex m;
  json items = json::array();
  json events = json::array();
  std::vector<Millis> event_times;
  json notifications = json::array();
  std::vector<Millis> notification_times;
  std::set<std::string> acknowledged;
  int next_id = 1;

  void add_event(const std::string& type, const json& item, const std::string& title) {
    // One reading of the clock serves both the cursor time and `occurred_at`, so a client that
    // sends an event's time back as its cursor resumes right after that event.
    Millis at = now_ms();
    event_times.push_back(at);
    events.push_back({{"event_id", "evt-" + std::to_string(events.size() + 1)},
                      {"type", type},
                      {"item_id", item["id"]},
                      {"occurred_at", time_text(at)},
                      {"title", title},
                      {"message", item["selected_text"].is_string() ? item["selected_text"] : json("")},
                      {"source_url", item["source_url"]},
                      {"page_title", item["page_title"]}});
  }

  // Callers hold `m`.
  json add_item(const json& p) {
    // Every key is written, null when the request lacks it, because add_event reads them through a
    // const reference, where operator[] requires the key to exist.
    json item = {{"id", "inbox-" + std::to_string(next_id++)},
                 {"source_url", p.value("source_url", json())},
                 {"page_title", p.value("page_title", json())},
                 {"selected_text", p.value("selected_text", json())},
                 {"intent", p.value("intent", json())},
                 {"payload", p.value("payload", json())},
                 {"tags", p.value("tags", json())},
                 {"status", "pending"},
                 {"created_at", now_text()}};
    items.push_back(item);
    add_event("inbox_new", item, "New inbox item");
    return item;
  }

  // Marks a pending item done; null when there is none with that id.
  json complete(const std::string& id) {
    // Only a pending item matches, so acknowledging the same id twice adds one event, not two. The
    // status changes in place and the caller gets a copy.
    for (auto& item : items) {
      if (item["id"] == id && item["status"] == "pending") {
        item["status"] = "done";
        add_event("inbox_completed", item, "Inbox item done");
        return item;
      }
    }
    return nullptr;
  }
};

// Malformed text or a body that isn't an object becomes {}, so the handlers' value() calls fall
// back to their defaults.
json parse_body(const httplib::Request& req) {
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

void reply(httplib::Response& res, const json& v) { res.set_content(v.dump(), "application/json"); }

const RouteRegistrar inbox_routes("inbox", [](FakeService& s) {
  auto inbox = std::make_shared<Inbox>();

  s.on("POST", "/bridge/desktop/notifications/poll", [inbox](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(inbox->m);
    // Acknowledged entries are left out of the answer but still counted by the cursor. With three
    // notifications, dn-2 acknowledged and cursor "1", the answer holds dn-3 and next_cursor "3".
    std::size_t i = start_of(body, inbox->notification_times);
    json out = json::array();
    for (; i < inbox->notifications.size(); ++i) {
      const json& n = inbox->notifications[i];
      if (!inbox->acknowledged.count(n["id"].get<std::string>())) out.push_back(n);
    }
    reply(res, {{"ok", true}, {"notifications", out}, {"next_cursor", std::to_string(i)}, {"server_time", now_text()}});
  });
  s.on("POST", "/bridge/desktop/notifications/ack", [inbox](const httplib::Request& req, httplib::Response& res) {
    json ids = parse_body(req).value("ids", json::array());
    std::lock_guard l(inbox->m);
    if (ids.is_array())
      for (const auto& id : ids)
        if (id.is_string()) inbox->acknowledged.insert(id.get<std::string>());
    // `acked` is the length of the list that was sent, not the number of newly acknowledged ids.
    reply(res, {{"ok", true}, {"acked", ids.is_array() ? ids.size() : 0}});
  });
  s.on("POST", "/__fake/notifications/push", [inbox](const httplib::Request& req, httplib::Response& res) {
    json b = parse_body(req);
    std::lock_guard l(inbox->m);
    Millis at = now_ms();
    // Notifications are never removed, so the current size plus one gives a new id each time.
    json n = {{"id", "dn-" + std::to_string(inbox->notifications.size() + 1)},
              {"type", b.value("type", "info")},
              {"title", b.value("title", "Corvane")},
              {"message", b.value("message", "")},
              {"payload", json::object()},
              {"source", "stand-in"},
              {"created_at", time_text(at)}};
    // Both lists must grow together under the lock, or start_of would compare times with the wrong
    // entries.
    inbox->notifications.push_back(n);
    inbox->notification_times.push_back(at);
    reply(res, n);
  });

  s.on("POST", "/bridge/inbox", [inbox](const httplib::Request& req, httplib::Response& res) {
    json p = parse_body(req);
    std::lock_guard l(inbox->m);
    json item = inbox->add_item(p);
    reply(res, {{"ok", true}, {"id", item["id"]}, {"created_at", item["created_at"]}});
  });
  s.on("POST", "/bridge/inbox/list", [inbox](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(inbox->m);
    json pending = json::array();
    for (const auto& item : inbox->items)
      if (item["status"] == "pending") pending.push_back(item);
    reply(res, {{"ok", true}, {"items", pending}});
  });
  s.on("POST", "/__fake/inbox/push", [inbox](const httplib::Request& req, httplib::Response& res) {
    json b = parse_body(req);
    std::lock_guard l(inbox->m);
    if (b.value("type", "inbox_new") == "inbox_completed") {
      std::string id = b.value("item_id", "");
      // Items stand in order of arrival, so without an item_id the first pending one is the
      // oldest. If inbox-1 is done and inbox-2 pending, inbox-2 is completed. When nothing fits,
      // complete returns null and the answer is ok: false.
      for (const auto& item : inbox->items) {
        if (item["status"] == "pending" && (id.empty() || item["id"] == id)) {
          id = item["id"].get<std::string>();
          break;
        }
      }
      json done = inbox->complete(id);
      return reply(res, done.is_null() ? json{{"ok", false}} : done);
    }
    // Goes through the same add_item as a real submission, so pollers see an ordinary inbox_new
    // event; the keys not given here become null.
    reply(res, inbox->add_item({{"selected_text", b.value("text", "A task from the browser extension")},
                                {"intent", b.value("intent", "page-save")},
                                {"source_url", b.value("source_url", json())}}));
  });
  s.on("POST", "/bridge/inbox/events", [inbox](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    // Only a non-negative whole number is taken as the limit; a negative, fractional or text value
    // leaves 50.
    std::size_t limit = body.contains("limit") && body["limit"].is_number_unsigned() ? body["limit"].get<std::size_t>() : 50;
    std::lock_guard l(inbox->m);
    json out = json::array();
    std::size_t i = start_of(body, inbox->event_times);
    // next_cursor is where the loop stopped, so a client can page on from it: 120 events at the
    // default limit give the cursors 50, 100 and 120.
    for (; i < inbox->events.size() && out.size() < limit; ++i) out.push_back(inbox->events[i]);
    reply(res, {{"ok", true}, {"events", out}, {"next_cursor", std::to_string(i)}, {"server_time", now_text()}});
  });
  // Unlike the notification ack, this marks items done and logs an inbox_completed event for each,
  // which the next event poll hands out. Unknown or already finished ids are ignored and the
  // answer is still ok.
  s.on("POST", "/bridge/inbox/ack", [inbox](const httplib::Request& req, httplib::Response& res) {
    json ids = parse_body(req).value("ids", json::array());
    std::lock_guard l(inbox->m);
    if (ids.is_array())
      for (const auto& id : ids)
        if (id.is_string()) inbox->complete(id.get<std::string>());
    reply(res, {{"ok", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
