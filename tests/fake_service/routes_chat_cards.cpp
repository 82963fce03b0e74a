// What the stand-in's chat needs for the cards of agent actions: the
// events of every card kind, played in the next turn when armed, and the
// service's side of the cards' answers.
//   POST /__fake/quick-chat/cards  {"events": [[event, data], ...]}  arms the
//        next turn with those events; without "events", with one card of
//        every kind ({"base": true} adds nothing else: the showcase is the default)
//   GET  /__fake/shots/{n}.svg          a browser frame (a drawn page)
//   GET  /__fake/ads/favicon.svg, /__fake/ads/imp/{id}   the sponsored card's icon and impression
//   POST /app/desktop/takeover[/done]   the live browser ({"url": a path on the service})
//   GET  /live-browser/{session}        its page
//   POST /app/projects/{id}/wizard/commit   the proposed tasks, made on the task board
//   POST /app/runbooks/wizard/commit        the proposed runbook, made in the runbooks
//        (and shown as created on the conversation's reply)
//   POST /app/billing/checkout-session      {"checkoutUrl"} of a page on the service
#include "fake_service/routes_chat_cards.h"

#include "fake_service/chat_store.h"

#include <httplib.h>

#include <map>
#include <mutex>

namespace corvane::fake {
namespace {

using nlohmann::json;

// Requests run on the HTTP server's worker threads, so one may arm cards while another takes them;
// hold this for each use of the map below.
std::mutex armed_mutex;
std::map<const FakeService*, std::vector<CardEvent>> armed;

// By default dump throws on text that is not valid UTF-8; the replace handler puts a substitution
// character there instead, so echoing odd input still gives an answer.
void send_json(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json body_of(const httplib::Request& req) {
  // Parsing with exceptions off turns bad input into a discarded value, which is not an object. An
  // empty body, broken JSON and a bare array therefore all become {}, and callers can use
  // contains() and value() without checking the type first.
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

// Returns the path segment with zero-based index i, or an empty string when the path has fewer
// slashes. For "/__fake/shots/3.svg" and i = 2 the slashes are found at 0, 7 and 13, so at ends as
// 14 and the result is "3.svg".
std::string segment(const httplib::Request& req, std::size_t i) {
  std::size_t at = 0;
  for (std::size_t n = 0; n <= i; ++n) {
    std::size_t start = req.path.find('/', at);
    if (start == std::string::npos) return {};
    at = start + 1;
  }
  // For the last segment find gives npos; npos - at is still far more than what is left, and
  // substr cuts it at the end of the path.
  return req.path.substr(at, req.path.find('/', at) - at);
}

// One card of every kind, as the service sends them while the agent works.
std::vector<CardEvent> showcase(const std::string& base) {
  // Captures base by reference, which holds because the helper is used only while this function
  // runs. The addresses are absolute, built on the service's own URL.
  auto shot = [&base](int n) { return base + "/__fake/shots/" + std::to_string(n) + ".svg"; };
  return {
      {"desktop_frame", {{"shotUrl", shot(1)}, {"caption", "Opened the booking site"}}},
      {"desktop_frame", {{"shotUrl", shot(2)}, {"caption", "Searched for \"Lyon\" hotels"}}},
      {"desktop_frame", {{"shotUrl", shot(3)}, {"caption", "Picked the dates <12–14 May>"}}},
      {"browser_takeover", {{"reason", "login"}, {"label", "I need a login"}, {"shotUrl", shot(3)}}},
      {"clarify",
       {{"plan", "Book two nights in Lyon near the station, then add the trip to your calendar."},
        {"questions", json::array({{{"question", "Which rooms should I compare?"}, {"options", {"Single", "Double", "Suite"}}, {"multi", true}},
                                   {{"question", "Budget per night?"}, {"options", {"Under €100", "€100–200", "Any"}}}})}}},
      {"mcp_tool_choice",
       {{"choices", json::array({{{"capability", "send_email"},
                                  {"chosen", {{"name", "Mailjet"}}},
                                  {"alternatives", json::array({{{"serverId", "srv-gmail"}, {"name", "Gmail"}, {"isGlobal", true}},
                                                                {{"serverId", "srv-outlook"}, {"name", "Outlook"}, {"isGlobal", false}}})}}})}}},
      {"github_link_suggested", {{"label", "Link GitHub"}}},
      {"github_setup", {{"mode", "add_repo"}, {"url", "/app/extension/settings#sec-github"}}},
      {"task_created", {{"id", "T-1042"}, {"title", "Compare hotels near Part-Dieu"}}},
      {"page_created", {{"id", "pg-77"}, {"title", "Lyon trip brief"}, {"slug", "lyon-trip-brief"}, {"url", base + "/p/lyon-trip-brief"}}},
      {"task_proposal",
       {{"tasks", json::array({{{"title", "Book the train"}, {"description", "Lyon Part-Dieu, 12 May, morning"}, {"priority", "high"}},
                               {{"title", "Reserve a table at \"Le Bouchon\""}, {"description", "For two, 13 May at 8 pm"}},
                               {{"title", "Share the plan with Sam"}}})},
        {"projectId", "prj-lyon"},
        {"pageId", "pg-77"},
        {"pageTitle", "Lyon trip brief"}}},
      {"runbook_proposal",
       {{"proposal",
         {{"name", "Weekly travel digest"},
          {"description", "Prices for the saved trips"},
          {"taskPrompt", "Check the saved trips for price drops and summarise them in three lines."},
          {"schedule", {{"kind", "weekly"}, {"at_hour", 8}, {"at_minute", 30}, {"days_of_week", {1, 4}}}},
          {"delivery", "email"}}}}},
      {"ad",
       {{"impUrl", base + "/__fake/ads/imp/1"},
        {"clickUrl", "https://example.com/ads/notebook"},
        {"favicon", base + "/__fake/ads/favicon.svg"},
        {"brandName", "Papernote"},
        {"title", "Notes that plan your week"},
        {"adText", "Turn meeting notes into tasks in one click. Free for teams of five."},
        {"cta", "Try Papernote"},
        {"renderMode", "iframe"},
        {"sessionId", "ad-session-1"},
        {"provider", "gravity"},
        {"placementId", "chat-reply"}}},
  };
}

// A browser frame: a page of the booking site the agent is driving.
std::string shot_svg(int n) {
  // The frame number picks the colour modulo 4, so neighbouring frames differ: 1 takes the second
  // entry, 4 wraps round to the first. Keep the divisor equal to the number of colours.
  static const char* colors[] = {"#2f6fde", "#1f9d74", "#d0782b", "#8a4fd8"};
  std::string c = colors[static_cast<std::size_t>(n) % 4];
  std::string step = std::to_string(n);
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"760\" height=\"488\" viewBox=\"0 0 760 488\">"
         "<rect width=\"760\" height=\"488\" fill=\"#f4f5f7\"/><rect width=\"760\" height=\"44\" fill=\"#e2e4e8\"/>"
         "<circle cx=\"22\" cy=\"22\" r=\"6\" fill=\"#ff5f57\"/><circle cx=\"42\" cy=\"22\" r=\"6\" fill=\"#febc2e\"/>"
         "<circle cx=\"62\" cy=\"22\" r=\"6\" fill=\"#28c840\"/><rect x=\"90\" y=\"12\" width=\"560\" height=\"20\" rx=\"10\" fill=\"#fff\"/>"
         "<rect y=\"44\" width=\"760\" height=\"70\" fill=\"" + c + "\"/>"
         "<text x=\"30\" y=\"88\" font-family=\"sans-serif\" font-size=\"26\" font-weight=\"700\" fill=\"#fff\">Step " + step + "</text>"
         "<rect x=\"30\" y=\"140\" width=\"330\" height=\"150\" rx=\"10\" fill=\"#fff\"/><rect x=\"390\" y=\"140\" width=\"340\" height=\"150\" rx=\"10\" fill=\"#fff\"/>"
         "<rect x=\"30\" y=\"310\" width=\"700\" height=\"24\" rx=\"6\" fill=\"#dfe2e7\"/><rect x=\"30\" y=\"346\" width=\"520\" height=\"24\" rx=\"6\" fill=\"#dfe2e7\"/>"
         "<rect x=\"30\" y=\"400\" width=\"160\" height=\"44\" rx=\"8\" fill=\"" + c + "\"/></svg>";
}

// Both strings go into the markup as they are, so they must already be valid HTML text; the
// callers here pass fixed sentences.
std::string plain_page(const std::string& title, const std::string& text) {
  return "<!doctype html><meta charset=\"utf-8\"><title>" + title + "</title><body style=\"font-family:sans-serif;margin:40px\"><h1>" + title +
         "</h1><p>" + text + "</p></body>";
}

// The conversation's proposal shows as created when the conversation is
// loaded again.
void mark_runbook_committed(FakeService& s, const json& conversation_id, const json& outcome) {
  // The caller passes null when the request named no conversation; there is then nothing to mark.
  if (!conversation_id.is_string()) return;
  auto chat = chat_store(s);
  // conv and messages point into the shared store, so the lock has to stay held until the update
  // is done.
  std::lock_guard l(chat->m);
  json* conv = find_by_id(chat->conversations, conversation_id.get<std::string>());
  if (!conv || !conv->contains("messages")) return;
  auto& messages = (*conv)["messages"];
  // Walks from the newest message back and stops at the first proposal, so an older proposal in
  // the same conversation stays as it was. The outcome is merged into the stored card, whose other
  // keys remain for display.
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (!it->contains("runbook_proposal")) continue;
    (*it)["runbook_proposal"].update(outcome);
    return;
  }
}

// A request to this same stand-in, as another of its areas answers it.
json ask_self(FakeService& s, const char* method, const std::string& path, const json& body) {
  // This is a real HTTP request to the service's own port, answered by another worker while the
  // calling handler waits. Never call it while holding a lock that the target route may need, or
  // both wait until the read times out.
  httplib::Client client("127.0.0.1", s.port());
  client.set_read_timeout(3, 0);
  httplib::Headers auth = {{"Authorization", "Bearer stand-in"}};
  // Any method other than "POST" is sent as GET, and the body is then left out.
  auto res = std::string(method) == "POST" ? client.Post(path, auth, body.dump(), "application/json") : client.Get(path, auth);
  // No connection, a timeout and an error status all come back as {}, so callers recognise failure
  // by the missing key.
  if (!res || res->status >= 400) return json::object();
  json v = json::parse(res->body, nullptr, false);
  return v.is_object() ? v : json::object();
}

const RouteRegistrar chat_cards("chat-cards", [](FakeService& s) {
  // The handlers run long after this function has returned and copy this pointer, so the service
  // must still exist whenever one of them runs.
  FakeService* svc = &s;

  s.on("POST", "/__fake/quick-chat/cards", [svc](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    std::vector<CardEvent> events;
    // An array here replaces the showcase even when it is empty, which arms a turn without cards.
    // Entries that are not a pair starting with a string are skipped: [["ad", {}], ["x"], [1, {}]]
    // arms one event, and the answer's count says so.
    if (b.contains("events") && b["events"].is_array()) {
      for (const auto& e : b["events"])
        if (e.is_array() && e.size() == 2 && e[0].is_string()) events.emplace_back(e[0].get<std::string>(), e[1]);
    } else {
      events = showcase(svc->url());
    }
    std::lock_guard l(armed_mutex);
    // Arming again before the next turn replaces the earlier events; it does not add to them.
    armed[svc] = std::move(events);
    // The count is read from the map because events has been moved from; the lock still covers
    // this read.
    send_json(res, {{"ok", true}, {"count", armed[svc].size()}});
  });

  s.on("GET", "/__fake/shots/[0-9]+\\.svg", [](const httplib::Request& req, httplib::Response& res) {
    // Segment 2 is the file name, such as "3.svg"; atoi stops at the dot and gives 3. The route's
    // pattern ensures that the name starts with a digit.
    res.set_content(shot_svg(std::atoi(segment(req, 2).c_str())), "image/svg+xml");
  });
  s.on("GET", "/__fake/ads/favicon.svg", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 20 20\"><rect width=\"20\" height=\"20\" rx=\"5\" fill=\"#e8553e\"/>"
                    "<path d=\"M6 5h6l3 3v7H6z\" fill=\"#fff\"/></svg>",
                    "image/svg+xml");
  });
  for (const char* method : {"GET", "POST"})
    s.on(method, "/__fake/ads/imp/[^/]+", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });

  s.on("POST", "/app/desktop/takeover", [](const httplib::Request&, httplib::Response& res) {
    send_json(res, {{"url", "/live-browser/session-1"}});
  });
  s.on("POST", "/app/desktop/takeover/done", [](const httplib::Request&, httplib::Response& res) { send_json(res, {{"ok", true}}); });
  s.on("GET", "/live-browser/[^/]+", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(plain_page("Live browser", "The agent's browser, ready for you to finish the step."), "text/html");
  });

  s.on("POST", "/app/projects/[^/]+/wizard/commit", [svc](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    json created = json::array();
    // The project in the path is not used: the tasks go to the common task board, one request
    // each. When one of three is refused, the other two are still made and "created" lists just
    // those two.
    for (const auto& t : b.value("tasks", json::array())) {
      if (!t.is_object()) continue;
      json made = ask_self(*svc, "POST", "/app/tasks", t);
      if (made.contains("task")) created.push_back(made["task"]);
    }
    send_json(res, {{"ok", true}, {"created", created}});
  });
  s.on("POST", "/app/runbooks/wizard/commit", [svc](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // Checked before anything is made, so a refused proposal leaves no runbook behind and the
    // conversation's card unchanged.
    if (b.value("name", "").empty() || b.value("taskPrompt", "").empty())
      return send_json(res, {{"error", "A name and instructions are required."}}, 400);
    json made = ask_self(*svc, "POST", "/app/runbooks", b);
    // When the inner request gives no runbook this is {}, and the name below falls back to the
    // requested one while the id stays empty.
    json rb = made.value("runbook", json::object());
    bool scheduled = b.contains("schedule") && b["schedule"].is_object();
    std::string name = rb.value("name", b["name"].get<std::string>());
    std::string code = rb.value("id", "");
    // Comes after the inner request has returned, because marking takes the chat store's lock,
    // which should not be held during a request to this same service.
    mark_runbook_committed(*svc, b.value("conversationId", json()), {{"committed", true}, {"scheduled", scheduled},
                                                                     {"runbookName", name}, {"runbookCode", code}});
    send_json(res, {{"ok", true}, {"scheduled", scheduled}, {"runbook", {{"name", name}, {"id", code}}}});
  });

  s.on("POST", "/app/billing/checkout-session", [svc](const httplib::Request&, httplib::Response& res) {
    // A full address, unlike the take-over's path, so it can be opened without knowing the
    // service's base URL.
    send_json(res, {{"checkoutUrl", svc->url() + "/checkout/monthly"}});
  });
  s.on("GET", "/checkout/monthly", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(plain_page("Checkout", "The monthly plan, without ads."), "text/html");
  });
});

}  // namespace

std::vector<CardEvent> take_armed_card_events(FakeService& service) {
  std::lock_guard l(armed_mutex);
  auto it = armed.find(&service);
  if (it == armed.end()) return {};
  // Moving the events out and erasing the entry happen under one lock, so two turns starting
  // together cannot both play the same cards.
  std::vector<CardEvent> out = std::move(it->second);
  armed.erase(it);
  return out;
}

void keep_cards_on_message(nlohmann::json& message, const std::vector<CardEvent>& cards) {
  // Other card kinds are ignored, and a later card of the same kind overwrites the earlier one.
  // The "runbook_proposal" key is what mark_runbook_committed later looks for.
  for (const auto& [event, data] : cards) {
    if (event == "clarify") message["clarify"] = data;
    else if (event == "browser_takeover") message["browser_takeover"] = data;
    else if (event == "runbook_proposal") message["runbook_proposal"] = data;
  }
}

}  // namespace corvane::fake
