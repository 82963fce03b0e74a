// Default notification and inbox routes of the program-mode stand-in. The
// inbox is kept in memory: a submitted item is pending until it is
// acknowledged, and each change is an event that the event poll hands out
// after its cursor (the number of events already seen).
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <mutex>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

std::string now_text() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char buf[32];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

struct Inbox {
  std::mutex m;
  json items = json::array();
  json events = json::array();
  int next_id = 1;

  void add_event(const std::string& type, const json& item, const std::string& title) {
    events.push_back({{"event_id", "evt-" + std::to_string(events.size() + 1)},
                      {"type", type},
                      {"item_id", item["id"]},
                      {"occurred_at", now_text()},
                      {"title", title},
                      {"message", item["selected_text"].is_string() ? item["selected_text"] : json("")},
                      {"source_url", item["source_url"]},
                      {"page_title", item["page_title"]}});
  }
};

json parse_body(const httplib::Request& req) {
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

void reply(httplib::Response& res, const json& v) { res.set_content(v.dump(), "application/json"); }

const RouteRegistrar inbox_routes("inbox", [](FakeService& s) {
  auto inbox = std::make_shared<Inbox>();

  s.on("POST", "/bridge/desktop/notifications/poll", [](const httplib::Request&, httplib::Response& res) {
    reply(res, {{"ok", true}, {"notifications", json::array()}, {"next_cursor", nullptr}, {"server_time", now_text()}});
  });
  s.on("POST", "/bridge/desktop/notifications/ack", [](const httplib::Request& req, httplib::Response& res) {
    json ids = parse_body(req).value("ids", json::array());
    reply(res, {{"ok", true}, {"acked", ids.is_array() ? ids.size() : 0}});
  });

  s.on("POST", "/bridge/inbox", [inbox](const httplib::Request& req, httplib::Response& res) {
    json p = parse_body(req);
    std::lock_guard l(inbox->m);
    json item = {{"id", "inbox-" + std::to_string(inbox->next_id++)},
                 {"source_url", p.value("source_url", json())},
                 {"page_title", p.value("page_title", json())},
                 {"selected_text", p.value("selected_text", json())},
                 {"intent", p.value("intent", json())},
                 {"payload", p.value("payload", json())},
                 {"tags", p.value("tags", json())},
                 {"status", "pending"},
                 {"created_at", now_text()}};
    inbox->items.push_back(item);
    inbox->add_event("inbox_new", item, "New inbox item");
    reply(res, {{"ok", true}, {"id", item["id"]}, {"created_at", item["created_at"]}});
  });
  s.on("POST", "/bridge/inbox/list", [inbox](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(inbox->m);
    json pending = json::array();
    for (const auto& item : inbox->items)
      if (item["status"] == "pending") pending.push_back(item);
    reply(res, {{"ok", true}, {"items", pending}});
  });
  s.on("POST", "/bridge/inbox/events", [inbox](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::size_t from = 0;
    if (body.contains("cursor") && body["cursor"].is_string()) {
      try {
        from = std::stoul(body["cursor"].get<std::string>());
      } catch (...) {
        from = 0;
      }
    }
    std::size_t limit = body.contains("limit") && body["limit"].is_number_unsigned() ? body["limit"].get<std::size_t>() : 50;
    std::lock_guard l(inbox->m);
    json out = json::array();
    std::size_t i = from;
    for (; i < inbox->events.size() && out.size() < limit; ++i) out.push_back(inbox->events[i]);
    reply(res, {{"ok", true}, {"events", out}, {"next_cursor", std::to_string(i)}, {"server_time", now_text()}});
  });
  s.on("POST", "/bridge/inbox/ack", [inbox](const httplib::Request& req, httplib::Response& res) {
    json ids = parse_body(req).value("ids", json::array());
    std::lock_guard l(inbox->m);
    for (auto& item : inbox->items) {
      for (const auto& id : ids) {
        if (item["id"] == id && item["status"] == "pending") {
          item["status"] = "done";
          inbox->add_event("inbox_completed", item, "Inbox item done");
        }
      }
    }
    reply(res, {{"ok", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
