// The activity feed of the program-mode stand-in: items in memory behind the
// "/app/gleanwire/" endpoints, and a live change stream that tells every open
// connection about each change, as the service does.
//   GET    /app/gleanwire/items?limit=&archived=0|1   newest first, with counts
//   POST   /app/gleanwire/seen | read-all | archive-all
//   DELETE /app/gleanwire/active | archived
//   POST   /app/gleanwire/{id}/read | archive | unarchive;  DELETE /app/gleanwire/{id}
//   GET    /app/gleanwire/stream   "ready" with the counts, then one "gleanwire"
//                                  event per change, a keep-alive every 15 s
//   POST   /__fake/gleanwire/push  {"type","title","preview","data","notify"}
//                                  adds an item as an agent would (notify: true
//                                  unless given) and answers it
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// UTC time to the second, such as "2026-03-02T10:00:00Z". gmtime_r fills the local `tm` instead of
// a shared buffer, so handlers running at the same time can't overwrite each other's result.
std::string now_text() {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char buf[32];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// One feed shared by all the handlers below, each of which locks `m` before touching it. `log`
// only grows, so a stream can remember its place as a plain index. `unseen` goes up with each push
// and returns to 0 through the seen route; reading, archiving or deleting items leaves it alone.
struct Feed {
  std::mutex m;
  std::condition_variable changed;
  std::vector<json> items;        // oldest first
  std::vector<std::string> log;   // every change as an event block, in order
  int next_id = 1;
  int unseen = 0;

  // Callers hold `m`.
  void announce(const json& data) {
    // dump with indent -1 writes a single line and escapes newlines inside strings. The block
    // depends on that, because a blank line ends an event in an event stream. The replace handler
    // swaps invalid UTF-8 for a substitute character where dump would otherwise throw.
    log.push_back("event: gleanwire\ndata: " + data.dump(-1, ' ', false, json::error_handler_t::replace) + "\n\n");
    changed.notify_all();
  }
  json counts() const { return {{"unseen", unseen}}; }
  // The pointer leads into `items`, so it holds only while the caller keeps `m` and adds or erases
  // nothing. An unknown id gives nullptr.
  json* find(const std::string& id) {
    for (auto& item : items)
      if (item["id"] == id) return &item;
    return nullptr;
  }
};

void send(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Parsing with exceptions off turns malformed text into a discarded value, which is no object, so
// bad or non-object bodies become {} and callers can go straight to value() with defaults.
json body_of(const httplib::Request& req) {
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

// The provider runs its own loop and stays in one call for the life of the connection. It shares
// ownership of the feed but holds the service by raw pointer, so the service must outlive its open
// streams.
void serve_stream(FakeService& s, const std::shared_ptr<Feed>& feed) {
  FakeService* svc = &s;
  s.on("GET", "/app/gleanwire/stream", [feed, svc](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("text/event-stream", [feed, svc](size_t, httplib::DataSink& sink) {
      std::size_t seen;
      std::string ready;
      {
        // The counts and the log position are taken under one lock, so no change can fall between
        // them. With 3 blocks logged, `seen` is 3 and the first block sent after "ready" is the
        // one at index 3.
        std::lock_guard l(feed->m);
        seen = feed->log.size();
        ready = "event: ready\ndata: " + json{{"counts", feed->counts()}}.dump() + "\n\n";
      }
      if (!sink.write(ready.data(), ready.size())) return false;
      auto keep_alive_at = Clock::now() + std::chrono::seconds(15);
      while (svc->server().is_running() && sink.is_writable()) {
        std::vector<std::string> blocks;
        {
          std::unique_lock l(feed->m);
          // The wait ends on a new block or after 50 ms. The short limit lets the loop notice a
          // stopped server or a closed connection even when nothing changes; `blocks` is then
          // empty.
          feed->changed.wait_for(l, std::chrono::milliseconds(50), [&] { return feed->log.size() > seen; });
          blocks.assign(feed->log.begin() + static_cast<std::ptrdiff_t>(seen), feed->log.end());
          seen = feed->log.size();
        }
        // Writing happens from a copy after the lock is released, so a slow client doesn't hold up
        // the handlers or other streams.
        for (const auto& b : blocks)
          if (!sink.write(b.data(), b.size())) return false;
        // The timer restarts only here, so events sent in the meantime don't postpone the
        // keep-alive. A line starting with a colon is a comment in an event stream, and clients
        // ignore it.
        if (Clock::now() >= keep_alive_at) {
          static const std::string comment = ": keep-alive\n\n";
          if (!sink.write(comment.data(), comment.size())) return false;
          keep_alive_at = Clock::now() + std::chrono::seconds(15);
        }
      }
      // Returning false tells httplib to end the response; the loop gets here once the server
      // stops or the client is gone.
      return false;
    });
  });
}

const RouteRegistrar gleanwire("gleanwire", [](FakeService& s) {
  auto feed = std::make_shared<Feed>();

  s.on("GET", "/app/gleanwire/items", [feed](const httplib::Request& req, httplib::Response& res) {
    // A missing or unreadable limit keeps 50, since stoul throws before the assignment.
    std::size_t limit = 50;
    try {
      if (req.has_param("limit")) limit = std::stoul(req.get_param_value("limit"));
    } catch (...) {
    }
    bool archived = req.get_param_value("archived") == "1";
    std::lock_guard l(feed->m);
    json items = json::array();
    // The limit counts matching items only, because the size tested is that of the output. With
    // limit=2 and the newest item archived, the active list still holds the next two active ones.
    for (auto it = feed->items.rbegin(); it != feed->items.rend() && items.size() < limit; ++it)
      if ((*it)["archived"].get<bool>() == archived) items.push_back(*it);
    send(res, {{"items", items}, {"counts", feed->counts()}});
  });

  // One item: read, archive, unarchive, delete. The bulk paths below are
  // added later, so they win over the id pattern.
  s.on("POST", "/app/gleanwire/[^/]+/(read|archive|unarchive)", [feed](const httplib::Request& req, httplib::Response& res) {
    static const std::regex re("^/app/gleanwire/([^/]+)/(read|archive|unarchive)$");
    std::smatch m;
    // The route pattern has the same shape, so the match gives the id in m[1] and the action in
    // m[2].
    std::regex_match(req.path, m, re);
    std::lock_guard l(feed->m);
    json* item = feed->find(m[1].str());
    if (!item) return send(res, {{"error", "not_found"}}, 404);
    std::string action = m[2].str();
    if (action == "read") (*item)["read"] = true;
    else (*item)["archived"] = action == "archive";
    feed->announce({{"type", action == "read" ? "read" : action == "archive" ? "archived" : "unarchived"}, {"id", (*item)["id"]}});
    send(res, {{"ok", true}});
  });
  s.on("DELETE", "/app/gleanwire/[^/]+", [feed](const httplib::Request& req, httplib::Response& res) {
    std::string id = req.path.substr(std::string("/app/gleanwire/").size());
    std::lock_guard l(feed->m);
    // The sizes before and after show whether anything was erased; an unknown id gets 404 and no
    // event.
    auto before = feed->items.size();
    std::erase_if(feed->items, [&](const json& i) { return i["id"] == id; });
    if (feed->items.size() == before) return send(res, {{"error", "not_found"}}, 404);
    feed->announce({{"type", "deleted"}, {"id", id}});
    send(res, {{"ok", true}});
  });

  s.on("POST", "/app/gleanwire/seen", [feed](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(feed->m);
    // Only the counter is reset here; the items keep their own "read" flags.
    feed->unseen = 0;
    feed->announce({{"type", "seen"}});
    send(res, {{"ok", true}});
  });
  s.on("POST", "/app/gleanwire/read-all", [feed](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(feed->m);
    // Archived items are passed over and keep their read state.
    for (auto& i : feed->items)
      if (!i["archived"].get<bool>()) i["read"] = true;
    feed->announce({{"type", "read_all"}});
    send(res, {{"ok", true}});
  });
  s.on("POST", "/app/gleanwire/archive-all", [feed](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(feed->m);
    for (auto& i : feed->items) i["archived"] = true;
    feed->announce({{"type", "archived_all"}});
    send(res, {{"ok", true}});
  });
  s.on("DELETE", "/app/gleanwire/active", [feed](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(feed->m);
    std::erase_if(feed->items, [](const json& i) { return !i["archived"].get<bool>(); });
    feed->announce({{"type", "deleted_all"}});
    send(res, {{"ok", true}});
  });
  s.on("DELETE", "/app/gleanwire/archived", [feed](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(feed->m);
    std::erase_if(feed->items, [](const json& i) { return i["archived"].get<bool>(); });
    feed->announce({{"type", "archive_cleared"}});
    send(res, {{"ok", true}});
  });

  serve_stream(s, feed);

  s.on("POST", "/__fake/gleanwire/push", [feed](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    std::lock_guard l(feed->m);
    // Ids run gw-1, gw-2 and so on; the counter never goes back, so a deleted item's id isn't
    // given out again.
    json item = {{"id", "gw-" + std::to_string(feed->next_id++)},
                 {"type", b.value("type", "system")},
                 {"title", b.value("title", "Update")},
                 {"preview", b.value("preview", "")},
                 {"read", false},
                 {"archived", false},
                 {"created_at", now_text()},
                 {"data", b.contains("data") && b["data"].is_object() ? b["data"] : json::object()}};
    feed->items.push_back(item);
    feed->unseen += 1;
    // The event carries the whole item, so a listening page can show it without fetching the list.
    // `notify` travels only in the event and isn't stored.
    feed->announce({{"type", "item"}, {"item", item}, {"notify", b.value("notify", true)}});
    send(res, item);
  });
});

}  // namespace
}  // namespace corvane::fake
