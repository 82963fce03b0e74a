// The chat of the program-mode stand-in: conversations kept in memory, and
// each message answered by a streamed turn as the service plays it (start,
// title, reasoning, tool work, a Markdown reply in small deltas, done with
// model and cost, follow-up suggestions).
//   POST   /app/quick-chat                        one turn, as server-sent events
//   GET    /app/quick-chat/conversations[/{id}]   the history (?sort=, ?q=); one conversation
//   PATCH/DELETE /app/quick-chat/conversations[/{id}] (sharing: routes_chat_live.cpp)
//   POST   /__fake/quick-chat/history  {"count"}  adds past conversations
//   GET    /app/quick-chat/models                 the model catalogue
//   GET/POST/PATCH/DELETE /app/quick-chat/templates[/{id}]
//   GET    /app/quick-chat/prompt-library[/{id}]  ?q= searches
//   POST   /app/quick-chat/improve-prompt, /attach, /turns/{id}/background,
//          /message/task, /message/page, /messages/{id}/share[/email]
//   DELETE /app/quick-chat/messages/{id}[?cascade=true]
//   GET    /brand-assets/model-providers/{slug}.svg   a provider's icon
//   POST   /__fake/quick-chat/cards  the next turn carries agent-action cards (routes_chat_cards.cpp)
//   POST   /__fake/quick-chat  {"pause_ms", "deltas", "delta_bytes", "fail"}
//          paces the next turns: `deltas` pieces of `delta_bytes` bytes
//          instead of the written reply (the last one ending in "[end]"), `pause_ms` before each event,
//          `fail` an error text sent instead of the reply; {} restores the
//          defaults
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "fake_service/chat_store.h"
#include "fake_service/fake_service.h"
#include "fake_service/routes_chat_cards.h"
#include "fake_service/routes_streams.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

// Works byte by byte. The cast to unsigned char is required because std::tolower is undefined for
// negative values, which the bytes of non-ASCII UTF-8 text can be where char is signed.
std::string lower(std::string s) {
  for (auto& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

// The first words of a message, as the service titles a new conversation.
std::string title_for(const std::string& message) {
  // Without a newline find gives npos, and substr then takes the whole message.
  std::string t = message.substr(0, message.find('\n'));
  // Lengths are in bytes. The cut falls on the last space at or before index 40, unless that space
  // is missing or sits before index 12, which would leave too little of the title. A last space at
  // 38 keeps 38 bytes; one at 5 is ignored and 40 bytes are kept. The ellipsis comes on top of
  // that.
  if (t.size() > 40) {
    auto cut = t.rfind(' ', 40);
    t = t.substr(0, cut == std::string::npos || cut < 12 ? 40 : cut) + "…";
  }
  // Reached with an empty text when the message is empty or starts with a newline.
  return t.empty() ? "New chat" : t;
}

// Only the title line depends on the message, so the same message always gives the same reply.
// generated_reply also uses this text as filler and counts on its being plain ASCII when given a
// short ASCII message.
std::string written_reply(const std::string& message) {
  return "Here is a short overview for **" + title_for(message) + "**.\n\n"
         "### What I looked at\n\n"
         "- Your *Files*: three documents mention it\n"
         "- Your tasks: `2 open`, 1 done this week\n"
         "- The calendar: nothing scheduled yet\n\n"
         "| Source | Items | Last change |\n"
         "|---|---:|---|\n"
         "| Files | 3 | yesterday |\n"
         "| Tasks | 2 | today |\n\n"
         "A snippet you can reuse:\n\n"
         "```python\n"
         "def summary(items):\n"
         "    return sorted(items, key=lambda i: i.updated)[-3:]\n"
         "```\n\n"
         "> Tip: ask me to turn this into a task or a page.\n\n"
         "Want me to draft a plan for the next step?";
}

// Cuts a text into pieces of about `size` bytes without splitting a UTF-8 character.
std::vector<std::string> pieces_of(const std::string& text, std::size_t size) {
  // `size` must be at least 1: with 0 the position would not advance and the loop would not end.
  // An empty text gives no pieces.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // The piece then grows while the byte after it is a UTF-8 continuation byte (10xxxxxx), so the
    // next piece starts on a whole character. With size 6, a three-byte character starting at the
    // sixth byte makes the piece 8 bytes long.
    std::size_t n = std::min(size, text.size() - at);
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80) ++n;
    out.push_back(text.substr(at, n));
    at += n;
  }
  return out;
}

// A long reply made of sections like the written one, cut into `deltas`
// pieces of `bytes` bytes (the last piece takes the rest and ends in "[end]").
std::string generated_reply(std::size_t deltas, std::size_t bytes, std::vector<std::string>& pieces) {
  // Whole sections are added until there are at least `deltas` * `bytes` bytes, then the text is
  // trimmed to length. The text is ASCII throughout, so it can be cut at any byte.
  std::string all;
  for (int n = 1; all.size() < deltas * bytes; ++n) {
    all += "## Part " + std::to_string(n) + "\n\n" + written_reply("part " + std::to_string(n)) + "\n\n";
  }
  // Leaves room for the five bytes of "[end]", so the total is exactly `deltas` * `bytes`. For 3
  // pieces of 4 bytes the text is cut to 7, the marker brings it to 12, and the pieces are "## P",
  // "art[" and "end]". A target of 5 or less keeps nothing but the marker.
  all.resize(deltas * bytes > 5 ? deltas * bytes - 5 : 0);
  while (!all.empty() && (static_cast<unsigned char>(all.back()) & 0xC0) == 0x80) all.pop_back();
  all += "[end]";
  for (std::size_t i = 0; i < deltas; ++i) {
    // The last piece runs to the end of the text instead of stopping at `bytes`, because a tiny
    // target is shorter than the marker: 2 pieces of 1 byte come out as "[" and "end]".
    std::size_t at = i * bytes;
    if (at >= all.size()) break;
    pieces.push_back(i + 1 == deltas ? all.substr(at) : all.substr(at, bytes));
  }
  return all;
}

// The helper covers models that are allowed and have prices. The others are written out because
// their shape differs: a free model has a cost without prices, and a locked one has a lockReason
// and no cost at all.
json model_catalogue() {
  auto model = [](const char* id, const char* name, double in, double out) {
    return json{{"id", id}, {"name", name}, {"allowed", true}, {"cost", {{"free", false}, {"inputPerM", in}, {"outputPerM", out}}}};
  };
  return json::array({
      model("openai/gpt-5", "GPT-5", 1.25, 10),
      model("anthropic/claude-sonnet-4.5", "Claude Sonnet 4.5", 3, 15),
      model("google/gemini-2.5-pro", "Gemini 2.5 Pro", 1.25, 10),
      model("deepseek/deepseek-chat", "DeepSeek V3", 0.3, 1.2),
      {{"id", "meta-llama/llama-3.3-70b"}, {"name", "Llama 3.3 70B"}, {"allowed", true}, {"cost", {{"free", true}}}},
      model("qwen/qwen3-coder", "Qwen3 Coder", 0.5, 2.5),
      {{"id", "anthropic/claude-opus-4.1"}, {"name", "Claude Opus 4.1"}, {"allowed", false}, {"lockReason", "needs_credit"}},
      {{"id", "~x-ai/grok-4"}, {"name", "Grok 4"}, {"allowed", false}, {"lockReason", "needs_key"}},
  });
}

// Built anew for each call, so a caller may search or change its copy without affecting later
// requests.
json prompt_library() {
  auto p = [](const char* id, const char* name, const char* description, const char* prompt) {
    return json{{"id", id}, {"name", name}, {"description", description}, {"prompt", prompt}};
  };
  return json::array({
      p("pl-1", "Weekly status update", "Summarise the week for your team", "Write my weekly status update from this week's tasks and pages."),
      p("pl-2", "Meeting notes", "Turn rough notes into minutes", "Turn these notes into clear meeting minutes with decisions and owners:"),
      p("pl-3", "Explain code", "A plain-language walk-through", "Explain what this code does, step by step:"),
      p("pl-4", "Email reply", "A polite, short answer", "Draft a short, friendly reply to this email:"),
  });
}

// The turn for one message: its events, and the conversation updated.
std::shared_ptr<StreamScript> make_turn(Chat& chat, const json& body, const std::vector<CardEvent>& cards) {
  // Builds the whole turn before anything is sent: the steps are only queued here, with their
  // pauses, for the caller to stream. The reply is therefore already in the history when the
  // client receives its first event.
  auto script = std::make_shared<StreamScript>();
  std::string message = body.value("message", "");
  // The type checks let a null or non-text conversationId or model fall back to the default
  // instead of throwing.
  std::string conv_id = body.contains("conversationId") && body["conversationId"].is_string() ? body["conversationId"].get<std::string>() : "";
  std::string model = body.contains("model") && body["model"].is_string() ? body["model"].get<std::string>() : "openai/gpt-5";
  Pace pace;
  std::string turn_id;
  bool is_new = false;
  json user_msg;
  {
    // The first of two short locked sections. It copies the pace, takes the ids and stores the
    // user's message, so the events can be built without holding up other requests. `conv` points
    // into the shared array and must not be used after this block, since another request may move
    // or erase its elements.
    std::lock_guard l(chat.m);
    pace = chat.pace;
    turn_id = chat.new_id("turn-");
    // An unknown id is treated like a missing one: a new conversation is opened under an id of its
    // own, which the client learns from the start event.
    json* conv = conv_id.empty() ? nullptr : find_by_id(chat.conversations, conv_id);
    if (!conv) {
      is_new = true;
      conv_id = chat.new_id("conv-");
      chat.conversations.push_back({{"id", conv_id}, {"title", "New chat"}, {"created_at", now_iso()},
                                    {"updated_at", now_iso()}, {"messages", json::array()}});
      // Taken after the push, which may have moved the array's elements.
      conv = &chat.conversations.back();
    }
    user_msg = {{"id", chat.new_id("msg-")}, {"role", "user"}, {"content", message}, {"created_at", now_iso()},
                {"mentions", body.contains("mentions") ? body["mentions"] : json::array()}};
    (*conv)["messages"].push_back(user_msg);
  }
  int pause = pace.pause_ms;
  // Each step carries its own wait in milliseconds next to the finished event text. The pause
  // given here is the one before that event.
  auto add = [&](const std::string& event, const json& data, int p) { script->steps.push_back({p, sse_block(event, data)}); };
  add("start", {{"turnId", turn_id}, {"conversationId", conv_id}}, 0);
  if (is_new) add("title", {{"title", title_for(message)}, {"conversationId", conv_id}}, pause);
  // Returns before the second locked section, so a failed turn leaves the user's message in the
  // conversation and no assistant message after it.
  if (!pace.fail.empty()) {
    add("error", {{"error", pace.fail}, {"retryable", true}}, pause);
    return script;
  }
  std::vector<std::string> pieces;
  std::string reply;
  // A scripted size replaces the written reply and also leaves out the reasoning and tool events,
  // so the number of delta events is exactly the number of pieces.
  if (pace.deltas) {
    reply = generated_reply(pace.deltas, pace.delta_bytes, pieces);
  } else {
    // The early phases wait a multiple of the base pause: with pause_ms at 10, reasoning events
    // are 30 ms apart, the tool start waits 40 and each work item 50. With 0 nothing waits.
    for (const char* r : {"The user wants an overview. ", "I should check their files and tasks, ", "then summarise in a table."})
      add("reasoning", {{"text", r}}, pause * 3);
    add("tool", {{"phase", "start"}, {"label", "Searching your files"}}, pause * 4);
    for (const char* w : {"Listing files in Vaultry", "Reading 3 documents", "Checking open tasks"})
      add("work", {{"label", w}}, pause * 5);
    reply = written_reply(message);
    pieces = pieces_of(reply, 6);
  }
  // Joined in order, the deltas give exactly `reply`, the text stored below, so a reloaded
  // conversation shows what was streamed.
  for (const auto& p : pieces) add("delta", {{"text", p}}, pause);
  for (const auto& [event, data] : cards) add(event, data, pause);
  // Three micros per byte of the reply: 200 bytes cost 600. The done event and the stored message
  // carry the same figure.
  long cost = static_cast<long>(reply.size()) * 3;
  add("done", {{"conversationId", conv_id}, {"model", model}, {"costMicros", cost}}, pause);
  add("suggestions", {{"suggestions", json::array({"Draft a plan", "Turn this into a task"})}}, pause);
  {
    // The conversation is looked up again by id because it may have been deleted since the first
    // lock was released. In that case the reply is still streamed but not kept.
    std::lock_guard l(chat.m);
    if (json* conv = find_by_id(chat.conversations, conv_id)) {
      // Only a new conversation gets its title from the message, so a title the user has set
      // survives later turns.
      if (is_new) (*conv)["title"] = title_for(message);
      (*conv)["updated_at"] = now_iso();
      json kept = {{"id", chat.new_id("msg-")}, {"role", "assistant"}, {"content", reply},
                   {"model", model}, {"cost_micros", cost}, {"created_at", now_iso()}};
      // Must come before the push, which stores a copy of `kept`.
      keep_cards_on_message(kept, cards);
      (*conv)["messages"].push_back(kept);
    }
  }
  return script;
}

// The details the file store keeps of an uploaded file, asked of the file store itself.
json stored_file(FakeService& s, const std::string& id) {
  // A request from the service to itself, made while a handler is still running, so a second
  // worker thread has to answer it. Don't call this with the chat mutex held. No answer within the
  // timeout, a status other than 200 or an unknown id all end in an empty object.
  httplib::Client client("127.0.0.1", s.port());
  client.set_read_timeout(2, 0);
  auto res = client.Get("/desktop/vaultry/files?limit=1000", {{"Authorization", "Bearer stand-in"}});
  if (res && res->status == 200) {
    // Parsing without exceptions gives a discarded value for broken text, which is not an object
    // and so counts as an empty list.
    json list = json::parse(res->body, nullptr, false);
    const json& files = list.is_object() && list.contains("files") ? list["files"] : json::array();
    for (const auto& f : files)
      if (f.is_object() && f.value("id", "") == id) return f;
  }
  return json::object();
}

// Runs once for each service the routes are added to. The handlers share one chat store and lock
// its mutex around every use of the conversations, templates, pace and ids. Patterns must match
// the whole path, so the list routes don't catch paths that go on with an id.
const RouteRegistrar chat_routes("chat", [](FakeService& s) {
  auto chat = chat_store(s);
  FakeService* svc = &s;

  s.on("POST", "/app/quick-chat", [chat, svc](const httplib::Request& req, httplib::Response& res) {
    respond_with_stream(*svc, res, make_turn(*chat, body_of(req), take_armed_card_events(*svc)));
  });

  s.on("POST", "/__fake/quick-chat", [chat](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // Starts from the defaults, not from the current pace, so a member left out is reset.
    // Everything is read before the lock, so a member of the wrong type throws while the shared
    // pace is still untouched.
    Pace p;
    p.pause_ms = b.value("pause_ms", p.pause_ms);
    p.deltas = b.value("deltas", p.deltas);
    // At least 1, because pieces of zero bytes would make empty deltas.
    p.delta_bytes = std::max<std::size_t>(1, b.value("delta_bytes", p.delta_bytes));
    p.fail = b.value("fail", std::string());
    std::lock_guard l(chat->m);
    chat->pace = p;
    send_json(res, {{"ok", true}});
  });

  // The history: newest first by `sort` ("updated" or "created"), pinned
  // ones on top, `q` matching titles without regard to case.
  s.on("GET", "/app/quick-chat/conversations", [chat](const httplib::Request& req, httplib::Response& res) {
    // Any value other than "created", also a missing one, sorts by the last update.
    std::string key = req.get_param_value("sort") == "created" ? "created_at" : "updated_at";
    std::string q = lower(req.get_param_value("q"));
    std::lock_guard l(chat->m);
    json list = json::array();
    for (const auto& c : chat->conversations) {
      // Archived conversations are only hidden here; they can still be opened by id and brought
      // back with a PATCH.
      if (c.value("archived", false)) continue;
      if (!q.empty() && lower(c.value("title", "")).find(q) == std::string::npos) continue;
      list.push_back({{"id", c["id"]}, {"title", c["title"]}, {"created_at", c["created_at"]}, {"updated_at", c["updated_at"]},
                      {"is_public", c.value("is_public", false)}, {"pinned", c.value("pinned", false)},
                      {"icon", c.value("icon", json())}});
    }
    // The times are ISO texts of one fixed format in UTC, so comparing them as text orders them by
    // time. Equal times keep the order in which they were stored.
    std::stable_sort(list.begin(), list.end(), [&key](const json& a, const json& b) {
      if (a["pinned"] != b["pinned"]) return a["pinned"].get<bool>();
      return a.value(key, "") > b.value(key, "");
    });
    send_json(res, {{"conversations", list}});
  });

  s.on("PATCH", "/app/quick-chat/conversations/[^/]+", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/conversations/([^/]+)");
    json b = body_of(req);
    std::lock_guard l(chat->m);
    json* c = find_by_id(chat->conversations, id);
    if (!c) return send_json(res, {{"error", "not_found"}}, 404);
    // The title is checked before anything is changed, so a request refused with 400 leaves the
    // flags and the icon as they were too.
    if (b.contains("title")) {
      if (!b["title"].is_string() || b["title"].get<std::string>().empty())
        return send_json(res, {{"error", "title must be a non-empty text"}}, 400);
      (*c)["title"] = b["title"];
    }
    // Values that are not booleans are ignored. updated_at is left alone throughout, so pinning or
    // renaming doesn't count as activity in the history.
    for (const char* flag : {"pinned", "archived"})
      if (b.contains(flag) && b[flag].is_boolean()) (*c)[flag] = b[flag];
    // Anything but a text, such as null, clears the icon.
    if (b.contains("icon")) (*c)["icon"] = b["icon"].is_string() ? b["icon"] : json();
    send_json(res, {{"ok", true}, {"conversation", {{"id", (*c)["id"]}, {"icon", c->value("icon", json())}}}});
  });

  s.on("DELETE", "/app/quick-chat/conversations", [chat](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(chat->m);
    // Takes pinned and archived conversations as well.
    chat->conversations = json::array();
    send_json(res, {{"ok", true}});
  });

  s.on("DELETE", "/app/quick-chat/conversations/[^/]+", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/conversations/([^/]+)");
    std::lock_guard l(chat->m);
    auto& list = chat->conversations;
    auto it = std::find_if(list.begin(), list.end(), [&id](const json& c) { return c.value("id", "") == id; });
    // Deleting the same conversation twice gives 404 the second time, unlike templates, where it
    // still succeeds.
    if (it == list.end()) return send_json(res, {{"error", "not_found"}}, 404);
    list.erase(it);
    send_json(res, {{"ok", true}});
  });

  // POST /__fake/quick-chat/history {"count"}: that many past conversations,
  // one a minute apart, so the history has something to show and scroll.
  s.on("POST", "/__fake/quick-chat/history", [chat](const httplib::Request& req, httplib::Response& res) {
    // A negative count adds nothing.
    int count = std::clamp(body_of(req).value("count", 20), 0, 20000);
    static const char* topics[] = {"Trip to Lyon", "Quarterly report", "Release checklist", "Kitchen remodel", "Hiring plan",
                                   "Bug triage", "Reading list", "Budget review"};
    std::lock_guard l(chat->m);
    for (int i = 0; i < count; ++i) {
      char when[32];
      // Minute, hour and day are all derived from i, so later entries are newer: i = 1500 gives
      // day 2, 01:00. The largest count reaches day 14, well inside February. The text takes 24
      // characters plus the terminator.
      std::snprintf(when, sizeof when, "2026-02-%02dT%02d:%02d:00.000Z", 1 + (i / 1440) % 27, (i / 60) % 24, i % 60);
      // Topics repeat every eight entries and the number keeps titles apart: i = 9 becomes
      // "Quarterly report 10".
      chat->conversations.push_back({{"id", chat->new_id("conv-")}, {"title", std::string(topics[i % 8]) + " " + std::to_string(i + 1)},
                                     {"created_at", when}, {"updated_at", when}, {"messages", json::array()}});
    }
    // The total now stored, not the number added: 20 more on top of 3 gives 23.
    send_json(res, {{"ok", true}, {"count", chat->conversations.size()}});
  });

  s.on("GET", "/app/quick-chat/conversations/[^/]+", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/conversations/([^/]+)");
    std::lock_guard l(chat->m);
    json* c = find_by_id(chat->conversations, id);
    if (!c) return send_json(res, {{"error", "not_found"}}, 404);
    // Starts from the sharing fields and adds id and title, leaving the messages out because they
    // travel as a member of their own.
    json conversation = share_fields(*c);
    conversation["id"] = (*c)["id"];
    conversation["title"] = (*c)["title"];
    send_json(res, {{"conversation", conversation}, {"messages", (*c)["messages"]},
                    {"shareUrl", c->value("shareUrl", json())}, {"crossSurfaceSync", false}});
  });

  s.on("GET", "/brand-assets/model-providers/[a-z0-9-]+\\.svg", [](const httplib::Request& req, httplib::Response& res) {
    // The pattern demands at least one character, so slug[0] exists, and its alphabet has nothing
    // that would need escaping in the SVG.
    std::string slug = path_capture(req.path, "/brand-assets/model-providers/([a-z0-9-]+)\\.svg");
    unsigned hue = 0;
    // A small hash that gives a provider the same colour every time: "ab" goes from 97 to (97 * 31
    // + 98) % 360 = 225. Reducing at each step keeps the number far from overflowing.
    for (char c : slug) hue = (hue * 31 + static_cast<unsigned char>(c)) % 360;
    std::string letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(slug[0]))));
    res.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\"><circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"hsl(" +
                        std::to_string(hue) + ",55%,45%)\"/><text x=\"8\" y=\"11.5\" font-size=\"10\" font-family=\"sans-serif\" "
                        "font-weight=\"700\" text-anchor=\"middle\" fill=\"#fff\">" + letter + "</text></svg>",
                    "image/svg+xml");
  });

  s.on("GET", "/app/quick-chat/models", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"models", model_catalogue()}});
  });

  s.on("GET", "/app/quick-chat/templates", [chat](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(chat->m);
    send_json(res, {{"ok", true}, {"templates", chat->templates}});
  });
  s.on("POST", "/app/quick-chat/templates", [chat](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    std::lock_guard l(chat->m);
    // Missing members become empty texts; the template is created all the same.
    json t = {{"id", chat->new_id("tmpl-")}, {"name", b.value("name", "")}, {"content", b.value("content", "")}};
    chat->templates.push_back(t);
    send_json(res, {{"ok", true}, {"template", t}});
  });
  s.on("PATCH", "/app/quick-chat/templates/[^/]+", [chat](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    std::lock_guard l(chat->m);
    json* t = find_by_id(chat->templates, path_capture(req.path, "/app/quick-chat/templates/([^/]+)"));
    if (!t) return send_json(res, {{"ok", false}, {"error", "Template not found"}}, 404);
    // Other members, the id among them, can't be changed this way.
    for (const char* key : {"name", "content"})
      if (b.contains(key) && b[key].is_string()) (*t)[key] = b[key];
    send_json(res, {{"ok", true}, {"template", *t}});
  });
  s.on("DELETE", "/app/quick-chat/templates/[^/]+", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/templates/([^/]+)");
    std::lock_guard l(chat->m);
    auto& list = chat->templates;
    // An unknown id removes nothing and is still answered with ok, so the call can be repeated.
    list.erase(std::remove_if(list.begin(), list.end(), [&](const json& t) { return t.value("id", "") == id; }), list.end());
    send_json(res, {{"ok", true}});
  });

  s.on("GET", "/app/quick-chat/prompt-library", [](const httplib::Request& req, httplib::Response& res) {
    std::string q = req.get_param_value("q");
    std::transform(q.begin(), q.end(), q.begin(), ::tolower);
    // Name and description are searched, not the prompt text: "minutes" finds pl-2 through its
    // description. An empty query is found at position 0 of every entry and lists them all.
    json out = json::array();
    for (const auto& p : prompt_library()) {
      std::string hay = p["name"].get<std::string>() + " " + p["description"].get<std::string>();
      std::transform(hay.begin(), hay.end(), hay.begin(), ::tolower);
      if (hay.find(q) != std::string::npos) out.push_back(p);
    }
    send_json(res, {{"ok", true}, {"prompts", out}});
  });
  s.on("GET", "/app/quick-chat/prompt-library/[^/]+", [](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/prompt-library/([^/]+)");
    // Kept in a local because find_by_id returns a pointer into the list, which has to live until
    // the answer is written.
    json all = prompt_library();
    json* p = find_by_id(all, id);
    if (!p) return send_json(res, {{"ok", false}, {"error", "not_found"}}, 404);
    send_json(res, {{"ok", true}, {"prompt", *p}});
  });

  s.on("POST", "/app/quick-chat/improve-prompt", [](const httplib::Request& req, httplib::Response& res) {
    std::string prompt = body_of(req).value("prompt", "");
    send_json(res, {{"improved", "Please help me with the following, step by step, and list anything you need from me first: " + prompt}});
  });

  s.on("POST", "/app/quick-chat/attach", [svc](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    std::string id = b.contains("fileId") && b["fileId"].is_string() ? b["fileId"].get<std::string>() : "";
    if (id.empty()) return send_json(res, {{"error", "fileId required"}}, 400);
    // Runs without the chat lock, as it waits on another request. A file that isn't found is no
    // error: the answer then has the name "file", size 0 and no extension.
    json f = stored_file(*svc, id);
    std::string name = f.value("filename", "file");
    // The extension is what follows the last dot: "report.tar.gz" gives "gz", and a name without a
    // dot gives an empty text.
    auto dot = name.rfind('.');
    send_json(res, {{"file", {{"fileId", id}, {"url", f.value("url", "")}, {"name", name}, {"mimeType", f.value("mime_type", "")},
                              {"size", f.value("file_size", 0)}, {"fileSizeFormatted", f.value("file_size_formatted", "")},
                              {"extension", dot == std::string::npos ? "" : name.substr(dot + 1)}}}});
  });

  // Only acknowledges; the turn and its stream are not touched.
  s.on("POST", "/app/quick-chat/turns/[^/]+/background", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"ok", true}});
  });

  s.on("POST", "/app/quick-chat/message/(task|page)", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string content = body_of(req).value("content", "");
    std::string title = title_for(content);
    std::lock_guard l(chat->m);
    // The pattern admits just "task" and "page", so the last letter tells them apart. Either way
    // only an id is used up; no task or page is stored.
    if (req.path.back() == 'k') return send_json(res, {{"ok", true}, {"task", {{"id", chat->new_id("task-")}, {"title", title}}}});
    std::string id = chat->new_id("page-");
    send_json(res, {{"ok", true}, {"page", {{"id", id}, {"title", title}, {"slug", id}, {"url", "/p/" + id}}}});
  });

  s.on("DELETE", "/app/quick-chat/messages/[^/]+", [chat](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/messages/([^/]+)");
    bool cascade = req.get_param_value("cascade") == "true";
    std::lock_guard l(chat->m);
    // The path names no conversation, so all of them are searched for the message.
    for (auto& c : chat->conversations) {
      auto& msgs = c["messages"];
      for (std::size_t i = 0; i < msgs.size(); ++i) {
        if (msgs[i].value("id", "") != id) continue;
        // With cascade the message goes together with everything after it: the third of five
        // messages removes 3. Erasing inside the loop is fine because the handler returns at once
        // and doesn't use the index again.
        std::size_t n = cascade ? msgs.size() - i : 1;
        msgs.erase(msgs.begin() + static_cast<long>(i), msgs.begin() + static_cast<long>(i + n));
        return send_json(res, {{"ok", true}, {"deleted", n}});
      }
    }
    send_json(res, {{"ok", false}, {"error", "Message not found"}}, 404);
  });

  s.on("POST", "/app/quick-chat/messages/[^/]+/share", [svc](const httplib::Request& req, httplib::Response& res) {
    std::string id = path_capture(req.path, "/app/quick-chat/messages/([^/]+)/share");
    // The link is built from the request alone: the message isn't looked up and nothing is stored.
    // Without a scope it reads /s/message/ and the id.
    send_json(res, {{"shareUrl", svc->url() + "/s/" + body_of(req).value("scope", "message") + "/" + id}});
  });
  s.on("POST", "/app/quick-chat/messages/[^/]+/share/email", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"ok", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
