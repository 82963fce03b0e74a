// Live sharing of the stand-in's conversations: the live link with its
// settings, and each shared conversation's event stream, on which a control
// route plays another participant's turn.
//   POST/PATCH/DELETE /app/quick-chat/conversations/{id}/share   the live link
//   POST   /app/quick-chat/conversations/{id}/model  the model in use (kept)
//   GET    /app/quick-chat/conversations/{id}/stream
//          "ready" {youParticipantId}, then the conversation's live events
//   POST   /__fake/quick-chat/live/{id}/turn  {"author_name", "participant_id", "text",
//          "reply", "order": "message_first" | "done_first", "pause_ms"} plays another
//          participant's turn to everyone following the conversation (and stores it)
//   POST   /__fake/quick-chat/live/{id}/drop        closes the conversation's streams
//   GET    /__fake/quick-chat/live/{id}             {"watching"}: its streams still open
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/chat_store.h"
#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// Formats a time as UTC with whole seconds; the fraction is dropped and always written as .000.
std::string iso_at(std::chrono::system_clock::time_point when) {
  std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  // The reentrant form is needed because handlers run on several threads, and plain gmtime shares
  // one static buffer.
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S.000Z", &tm);
  return buf;
}

// ---- the live link's settings ----

bool one_of(const json& v, std::initializer_list<const char*> allowed) {
  // Lets a number, null or object count as not allowed, where get<std::string>() below would throw
  // on it.
  if (!v.is_string()) return false;
  for (const char* a : allowed)
    if (v.get<std::string>() == a) return true;
  return false;
}

// Applies a share settings body to the conversation's settings; an error
// text for a value the service would refuse.
std::string apply_settings(json& share, const json& b) {
  // Settings are written one by one, so a refusal can leave earlier ones already changed:
  // {"shareMode": "chat", "expiresInMinutes": 0} sets the mode, then returns an error. Pass a copy
  // and store it only when the returned text is empty, as write_share does.
  if (b.contains("shareMode")) {
    if (!one_of(b["shareMode"], {"view", "chat"})) return "shareMode must be view or chat";
    share["share_mode"] = b["shareMode"];
  }
  // Each pair maps the request's name to the name kept in the stored settings; a new setting needs
  // both.
  for (auto [key, field] : {std::pair{"guestAppsMode", "guest_apps_mode"}, std::pair{"guestAssetsMode", "guest_assets_mode"}}) {
    if (!b.contains(key)) continue;
    if (!one_of(b[key], {"none", "selected", "all"})) return std::string(key) + " must be none, selected or all";
    share[field] = b[key];
  }
  // Unlike the modes above, a value of the wrong type is passed over here without an error.
  for (auto [key, field] : {std::pair{"showModel", "show_model"}, std::pair{"showPresence", "show_presence"},
                            std::pair{"lockWhenOwnerAway", "lock_when_owner_away"}}) {
    if (b.contains(key) && b[key].is_boolean()) share[field] = b[key];
  }
  // A list replaces the stored one as a whole, and its elements are not checked.
  if (b.contains("guestAppSlugs") && b["guestAppSlugs"].is_array()) share["guest_app_slugs"] = b["guestAppSlugs"];
  if (b.contains("guestResources") && b["guestResources"].is_array()) share["guest_resources"] = b["guestResources"];
  if (b.contains("idleTimeoutMinutes")) {
    const json& v = b["idleTimeoutMinutes"];
    // Null is accepted and stored, which removes the timeout; 0, -5, 2.5 and "10" are refused.
    if (!v.is_null() && !(v.is_number_integer() && v.get<int>() > 0)) return "idleTimeoutMinutes must be a positive number or null";
    share["idle_timeout_minutes"] = v;
  }
  // Only whether a password is set is kept: the stand-in never holds it.
  if (b.contains("password") && b["password"].is_string() && !b["password"].get<std::string>().empty()) share["has_password"] = true;
  // Runs after the password step, so a body with both a password and clearPassword ends with none
  // set.
  if (b.value("clearPassword", false)) share["has_password"] = false;
  if (b.contains("expiresInMinutes")) {
    if (!b["expiresInMinutes"].is_number_integer() || b["expiresInMinutes"].get<int>() <= 0) return "expiresInMinutes must be positive";
    // The relative time becomes a fixed moment now. The order of the expiry steps decides between
    // them: expiresAt overrides expiresInMinutes, and clearExpiry overrides both.
    share["share_expires_at"] = iso_at(std::chrono::system_clock::now() + std::chrono::minutes(b["expiresInMinutes"].get<int>()));
  }
  if (b.contains("expiresAt")) {
    // Only the length is tested, not the form: a string of 16 or more characters is stored as it
    // came.
    if (!b["expiresAt"].is_string() || b["expiresAt"].get<std::string>().size() < 16) return "expiresAt must be a date-time";
    share["share_expires_at"] = b["expiresAt"];
  }
  if (b.value("clearExpiry", false)) share["share_expires_at"] = nullptr;
  return {};
}

// The keys match the stored names apply_settings writes. It has no request name for the last two,
// guest_agent_context and guest_allow_workspace, so those keep the values given here.
json default_share() {
  return {{"share_mode", "view"},          {"show_model", true},         {"show_presence", true},
          {"guest_apps_mode", "none"},     {"guest_app_slugs", json::array()}, {"guest_assets_mode", "none"},
          {"guest_resources", json::array()}, {"has_password", false}, {"share_expires_at", nullptr},
          {"idle_timeout_minutes", nullptr}, {"lock_when_owner_away", false}, {"guest_agent_context", "restricted"},
          {"guest_allow_workspace", false}};
}

// ---- the live streams ----

struct Watcher {
  // Guards blocks and closed. Hub's methods write them from other threads while the stream's own
  // thread reads them.
  std::mutex m;
  std::condition_variable wake;
  // Finished event blocks waiting to be written, oldest first.
  std::deque<std::string> blocks;
  // Set once and not reset. The stream checks it before writing, so blocks still queued at that
  // moment are dropped.
  bool closed = false;
};

// Connects the routes and turn threads that produce events with the open streams that write them.
// It holds only weak references: each stream owns its Watcher, so a finished response drops out by
// itself. The hub's lock is released before a watcher's lock is taken, so the two are not nested.
struct Hub {
  std::mutex m;
  std::multimap<std::string, std::weak_ptr<Watcher>> watchers;  // conversation id -> its streams

  // Returns strong references, which keep the watchers alive while the caller uses them after the
  // lock is gone. Entries of ended streams are removed on the way, for this conversation only.
  std::vector<std::shared_ptr<Watcher>> of(const std::string& conv) {
    std::lock_guard l(m);
    std::vector<std::shared_ptr<Watcher>> out;
    auto [from, to] = watchers.equal_range(conv);
    for (auto it = from; it != to;) {
      if (auto w = it->second.lock()) {
        out.push_back(std::move(w));
        ++it;
      } else {
        // Erasing from a multimap leaves other iterators valid, so the end of the range still
        // holds.
        it = watchers.erase(it);
      }
    }
    return out;
  }

  // Queues the bytes and returns without waiting for any network write. Events are not kept for
  // later: a stream opened afterwards does not get them.
  void send(const std::string& conv, const std::string& bytes) {
    for (auto& w : of(conv)) {
      std::lock_guard l(w->m);
      w->blocks.push_back(bytes);
      w->wake.notify_all();
    }
  }

  void close(const std::string& conv) {
    for (auto& w : of(conv)) {
      std::lock_guard l(w->m);
      w->closed = true;
      w->wake.notify_all();
    }
  }
};

void follow(FakeService& service, Hub& hub, const std::string& conv, httplib::Response& res) {
  auto watcher = std::make_shared<Watcher>();
  // Queued before the watcher is registered, so "ready" precedes any live event; nobody else can
  // see the watcher yet, so its lock is not needed.
  watcher->blocks.push_back(sse_block("ready", {{"youParticipantId", "owner-1"}}));
  {
    std::lock_guard l(hub.m);
    hub.watchers.emplace(conv, watcher);
  }
  FakeService* svc = &service;
  // The provider runs after follow has returned, so it holds the watcher by value. That copy is
  // the lasting owner, and once the response is released the hub's weak reference expires.
  // Returning false ends the stream.
  res.set_chunked_content_provider("text/event-stream", [watcher, svc](size_t, httplib::DataSink& sink) {
    auto next_keep_alive = Clock::now() + std::chrono::seconds(15);
    std::unique_lock l(watcher->m);
    while (true) {
      // The short limit lets the loop notice a stopped server or a departed client within about 50
      // ms, even when nothing wakes it.
      watcher->wake.wait_for(l, std::chrono::milliseconds(50), [&] { return watcher->closed || !watcher->blocks.empty(); });
      if (watcher->closed || !svc->server().is_running() || !sink.is_writable()) return false;
      while (!watcher->blocks.empty()) {
        std::string bytes = std::move(watcher->blocks.front());
        watcher->blocks.pop_front();
        // The lock is dropped while writing so that a slow client cannot hold up Hub::send. The
        // block has already left the queue, so new ones may be added meanwhile.
        l.unlock();
        bool written = sink.write(bytes.data(), bytes.size());
        l.lock();
        if (!written) return false;
      }
      // A line starting with a colon is a comment in an event stream, which clients ignore. It
      // goes out about every 15 seconds whether or not events were sent in between.
      if (Clock::now() >= next_keep_alive) {
        static const std::string comment = ": keep-alive\n\n";
        l.unlock();
        bool written = sink.write(comment.data(), comment.size());
        l.lock();
        if (!written) return false;
        next_keep_alive = Clock::now() + std::chrono::seconds(15);
      }
    }
  });
}

// Another participant's turn: the question, the agent's reply; each stored
// in the conversation and sent to its live streams, with pauses between.
void play_turn(std::shared_ptr<Chat> chat, std::shared_ptr<Hub> hub, std::string conv, json spec) {
  std::string participant = spec.value("participant_id", "guest-1");
  std::string author = spec.value("author_name", "Sam");
  // 25000 becomes 10000 and -5 becomes 0. The pause is used twice, so a turn sleeps for at most 20
  // seconds.
  int pause = std::clamp(spec.value("pause_ms", 400), 0, 10000);
  // Any value other than "done_first" gives the usual order.
  bool done_first = spec.value("order", "message_first") == "done_first";
  json question, reply;
  {
    // Both messages are stored before the first event goes out, so loading the conversation during
    // the pauses already shows the reply. The lock ends with this block; sending and sleeping work
    // on copies and do not block the chat's other routes.
    std::lock_guard l(chat->m);
    json* c = find_by_id(chat->conversations, conv);
    // The route checked the conversation earlier under a separate lock, so it is looked up afresh
    // here.
    if (!c) return;
    question = {{"id", chat->new_id("msg-")}, {"role", "user"}, {"content", spec.value("text", "Can you add the budget?")},
                {"mentions", json::array()}, {"author_name", author}, {"author_participant_id", participant},
                {"created_at", now_iso()}};
    reply = {{"id", chat->new_id("msg-")}, {"role", "assistant"},
             {"content", spec.value("reply", "Added the budget table to the plan.")}, {"model", "openai/gpt-5"},
             {"cost_micros", 1200}, {"created_at", now_iso()}};
    (*c)["messages"].push_back(question);
    (*c)["messages"].push_back(reply);
    (*c)["updated_at"] = now_iso();
  }
  json sender = {{"senderParticipantId", participant}};
  auto wait = [pause] { std::this_thread::sleep_for(std::chrono::milliseconds(pause)); };
  hub->send(conv, sse_block("message", {{"message", question}, {"senderParticipantId", participant}}));
  hub->send(conv, sse_block("turn_start", sender));
  wait();
  // Both blocks are built beforehand so that only their order varies. After the question and
  // turn_start, message_first sends reply, pause, turn_done; done_first sends turn_done, pause,
  // reply.
  const std::string answer = sse_block("message", {{"message", reply}, {"senderParticipantId", participant}});
  const std::string done = sse_block("turn_done", sender);
  hub->send(conv, done_first ? done : answer);
  wait();
  hub->send(conv, done_first ? answer : done);
}

const RouteRegistrar chat_live_routes("chat_live", [](FakeService& s) {
  auto chat = chat_store(s);
  // Shared by the handlers and the turn threads, each holding its own reference, so the hub lasts
  // as long as its last user.
  auto hub = std::make_shared<Hub>();
  FakeService* svc = &s;
  const char* share_path = "/app/quick-chat/conversations/([A-Za-z0-9-]+)/share";

  // Serves both POST and PATCH: POST may adopt an unknown conversation, while PATCH only changes
  // one that is shared at the moment.
  auto write_share = [chat, svc, share_path](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, share_path);
    json b = body_of(req);
    std::lock_guard l(chat->m);
    json* c = find_by_id(chat->conversations, id);
    if (!c && req.method == "POST") {
      // A conversation made elsewhere (an empty one, made to be shared) is
      // the chat's from now on.
      chat->conversations.push_back({{"id", id}, {"title", "New chat"}, {"created_at", now_iso()},
                                     {"updated_at", now_iso()}, {"messages", json::array()}});
      c = &chat->conversations.back();
    }
    if (!c) return send_json(res, {{"error", "not_found"}}, 404);
    if (req.method == "PATCH" && !c->value("is_public", false)) return send_json(res, {{"error", "not shared"}}, 409);
    // A copy, so refused settings leave the stored ones alone. Sharing again starts from the
    // settings kept earlier, even after the link was removed, rather than from the defaults.
    json share = c->contains("share") ? (*c)["share"] : default_share();
    if (std::string problem = apply_settings(share, b); !problem.empty()) return send_json(res, {{"error", problem}}, 400);
    (*c)["share"] = share;
    (*c)["is_public"] = true;
    (*c)["shareUrl"] = svc->url() + "/qc/share-" + id;
    json answer = share_fields(*c);
    answer["shareUrl"] = (*c)["shareUrl"];
    send_json(res, answer);
  };
  s.on("POST", "/app/quick-chat/conversations/[A-Za-z0-9-]+/share", write_share);
  s.on("PATCH", "/app/quick-chat/conversations/[A-Za-z0-9-]+/share", write_share);

  s.on("DELETE", "/app/quick-chat/conversations/[A-Za-z0-9-]+/share",
       [chat, hub, share_path](const httplib::Request& req, httplib::Response& res) {
         std::string id = path_capture(req.path, share_path);
         {
           // The scope ends before the streams are closed, so the chat's lock is not held while
           // the hub takes its own. An unknown id changes nothing here and still gets the ok
           // answer.
           std::lock_guard l(chat->m);
           if (json* c = find_by_id(chat->conversations, id)) {
             (*c)["is_public"] = false;
             (*c)["shareUrl"] = nullptr;
             // The remaining settings stay for the next time the conversation is shared.
             if (c->contains("share")) (*c)["share"]["has_password"] = false;
           }
         }
         hub->close(id);  // anyone watching is disconnected
         send_json(res, {{"ok", true}});
       });

  s.on("POST", "/app/quick-chat/conversations/[A-Za-z0-9-]+/model", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/conversations/([A-Za-z0-9-]+)/model");
    json b = body_of(req);
    std::lock_guard l(chat->m);
    json* c = find_by_id(chat->conversations, id);
    if (!c) return send_json(res, {{"error", "not_found"}}, 404);
    if (!b.contains("model") || !b["model"].is_string()) return send_json(res, {{"error", "model must be a text"}}, 400);
    (*c)["live_model"] = b["model"];
    send_json(res, {{"ok", true}});
  });

  s.on("GET", "/app/quick-chat/conversations/[A-Za-z0-9-]+/stream", [chat, hub, svc](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/conversations/([A-Za-z0-9-]+)/stream");
    {
      std::lock_guard l(chat->m);
      // The 404 has to be decided here, before follow turns the response into an open stream.
      if (!find_by_id(chat->conversations, id)) return send_json(res, {{"error", "not_found"}}, 404);
    }
    follow(*svc, *hub, id, res);
  });

  s.on("POST", "/__fake/quick-chat/live/[A-Za-z0-9-]+/turn", [chat, hub](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/__fake/quick-chat/live/([A-Za-z0-9-]+)/turn");
    {
      std::lock_guard l(chat->m);
      if (!find_by_id(chat->conversations, id)) return send_json(res, {{"error", "not_found"}}, 404);
    }
    std::size_t watching = hub->of(id).size();
    // Detached so that the answer comes at once while the turn plays on. The thread gets its own
    // copies of the id and body, since the request is gone by then, and shared ownership of the
    // chat and hub.
    std::thread(play_turn, chat, hub, id, body_of(req)).detach();
    send_json(res, {{"ok", true}, {"watching", watching}});
  });

  s.on("GET", "/__fake/quick-chat/live/[A-Za-z0-9-]+", [hub](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/__fake/quick-chat/live/([A-Za-z0-9-]+)");
    // A closed stream may still be counted for a moment, until its loop has ended and the response
    // is released.
    send_json(res, {{"watching", hub->of(id).size()}});
  });

  s.on("POST", "/__fake/quick-chat/live/[A-Za-z0-9-]+/drop", [hub](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/__fake/quick-chat/live/([A-Za-z0-9-]+)/drop");
    // Counted before closing, because close reports no number; a stream that opens or ends between
    // the two calls can make it differ slightly.
    std::size_t watching = hub->of(id).size();
    hub->close(id);
    send_json(res, {{"ok", true}, {"dropped", watching}});
  });
});

}  // namespace
}  // namespace corvane::fake
