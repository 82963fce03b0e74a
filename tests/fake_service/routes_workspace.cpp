// Default answers of the program-mode stand-in for team agents and their
// notes, managed bot requests, connected apps and analytics. Notes and
// connected accounts live in memory, so adding, renaming and removing them
// shows in the next list.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

// Text from a request can come back in an answer, and `dump` by default throws on invalid UTF-8.
// The `replace` handler writes the replacement character instead, so the answer still goes out.
void send_json(httplib::Response& res, const json& value, int status = 200) {
  res.status = status;
  res.set_content(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// The request body when it is a JSON object, else an empty object.
json parse_body(const httplib::Request& req) {
  // The last argument turns exceptions off: malformed text gives a discarded value, which then
  // fails the `is_object` test like an array or a number does.
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

// The part of `path` captured by group `group` of `pattern` (empty when it does not match).
std::string capture(const std::string& path, const std::string& pattern, int group = 1) {
  std::smatch m;
  // The pattern has to cover the whole path, not just a part of it, so callers spell out the full
  // route with groups around the pieces they want.
  if (!std::regex_match(path, m, std::regex(pattern))) return "";
  return m[group].str();
}

// The team as the stand-in starts: one agent ready on Telegram, one still
// being set up.
json initial_agents() {
  return json::array({
      {{"id", "agent-1"},
       {"display_name", "Nova"},
       {"bot_username", "nova_bot"},
       {"status", "active"},
       {"setup_step", "active"},
       {"agent_id", "ag_1"},
       {"agent_nickname", "nova"},
       {"role_slugs", {"generalist", "personal-assistant"}},
       {"functionality_descriptor", "General helper"}},
      {{"id", "agent-2"},
       {"display_name", "Ledger"},
       {"bot_username", nullptr},
       {"status", "active"},
       {"setup_step", "provisioning"},
       {"agent_id", nullptr},
       {"agent_nickname", "ledger"},
       {"role_slugs", {"finance"}},
       {"functionality_descriptor", "Books and invoices"}},
  });
}

// The state behind the agent, bot request and connected app routes. Handlers run on the server's
// threads, so each one that reads or changes a member holds `m` while it does so, including while
// it serialises a member into the answer.
struct Workspace {
  std::mutex m;
  int next_id = 1;
  json agents = initial_agents();
  // Holds the body as it was posted, with its own keys such as "agentName" and
  // "suggestedUsername". An entry stays until the poll that turns it into an agent.
  std::map<std::string, json> bot_requests;  // request id -> {name, username, roles}
  // Filled on demand and not tied to `agents`: a note can be stored under an id that no agent has,
  // and destroying an agent leaves its notes here.
  std::map<std::string, json> notes;  // agent id -> array of notes
  // "isConnected" must agree with whether "connectedAccounts" has entries. The authorize and
  // disconnect routes change both under one lock to keep it so.
  json toolkits = json::array({
      {{"slug", "slack"},
       {"name", "Slack"},
       {"logo", "https://logos.example/slack.png"},
       {"description", "Team messaging"},
       {"isConnected", true},
       {"connectedAccounts",
        json::array({{{"id", "ca-1"},
                      {"toolkitSlug", "slack"},
                      {"toolkitName", "Slack"},
                      {"toolkitLogoUrl", "https://logos.example/slack.png"},
                      {"status", "ACTIVE"},
                      {"connectedAt", "2026-01-05T09:00:00Z"},
                      {"displayLabel", "Work"}}})}},
      {{"slug", "github"},
       {"name", "GitHub"},
       {"logo", "https://logos.example/github.png"},
       {"description", "Code hosting"},
       {"isConnected", false},
       {"connectedAccounts", json::array()}},
  });

  // One counter serves all prefixes, so "note-1" is followed by "req-2", not "req-1". The
  // increment is not atomic; callers hold `m`.
  std::string new_id(const char* prefix) { return std::string(prefix) + "-" + std::to_string(next_id++); }
};

void add_agent_routes(FakeService& s, const std::shared_ptr<Workspace>& w) {
  s.on("GET", "/desktop/agents", [w](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(w->m);
    send_json(res, {{"ok", true}, {"agents", w->agents}});
  });
  s.on("GET", "/app/team/agents/[^/]+/notes", [w](const httplib::Request& req, httplib::Response& res) {
    std::string agent = capture(req.path, "/app/team/agents/([^/]+)/notes");
    std::lock_guard l(w->m);
    // Uses `find` rather than `[]` so that merely listing does not create an entry for the agent.
    auto it = w->notes.find(agent);
    send_json(res, {{"notes", it == w->notes.end() ? json::array() : it->second}});
  });
  s.on("POST", "/app/team/agents/[^/]+/notes", [w](const httplib::Request& req, httplib::Response& res) {
    std::string agent = capture(req.path, "/app/team/agents/([^/]+)/notes");
    json body = parse_body(req);
    // `parse_body` turns malformed JSON into an empty object, so that case also ends here, as a
    // missing "content". An empty string is accepted as content.
    if (!body.is_object() || !body.contains("content") || !body["content"].is_string()) {
      send_json(res, {{"error", "content is required"}}, 400);
      return;
    }
    std::lock_guard l(w->m);
    json note = {{"id", w->new_id("note")},
                 {"content", body["content"]},
                 {"created_at", "2026-01-05T10:00:00Z"},
                 {"created_by_email", "user@example.com"},
                 {"can_delete", true}};
    auto& list = w->notes[agent];
    // For an agent's first note, `[]` has just created a null value; it becomes an array before
    // the note is appended.
    if (!list.is_array()) list = json::array();
    list.push_back(note);
    send_json(res, {{"ok", true}, {"note", note}}, 201);
  });
  s.on("DELETE", "/app/team/agents/[^/]+/notes/[^/]+", [w](const httplib::Request& req, httplib::Response& res) {
    // One pattern serves both captures: "/app/team/agents/agent-1/notes/note-3" gives "agent-1" as
    // group 1 and "note-3" as group 2.
    const std::string pattern = "/app/team/agents/([^/]+)/notes/([^/]+)";
    std::string agent = capture(req.path, pattern, 1), note = capture(req.path, pattern, 2);
    std::lock_guard l(w->m);
    auto& list = w->notes[agent];
    if (list.is_array()) {
      for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)["id"] == note) {
          // Erasing invalidates the iterator, so the handler answers and leaves at once instead of
          // going on with the loop.
          list.erase(it);
          send_json(res, {{"ok", true}});
          return;
        }
      }
    }
    send_json(res, {{"error", "Note not found"}}, 404);
  });
  // These actions get a fixed success answer: the handler captures no workspace, changes nothing,
  // and does not check that the agent exists.
  for (const char* action : {"reset", "repair", "instance/reboot"}) {
    s.on("POST", std::string("/app/team/agents/[^/]+/") + action,
         [](const httplib::Request&, httplib::Response& res) { send_json(res, {{"ok", true}}); });
  }
  s.on("POST", "/app/team/agents/[^/]+/repurpose", [w](const httplib::Request& req, httplib::Response& res) {
    std::string id = capture(req.path, "/app/team/agents/([^/]+)/repurpose");
    json body = parse_body(req);
    std::lock_guard l(w->m);
    // `a` is a reference into the stored list, so the assignments below change the team itself and
    // show in the next agent list. A field that is absent or of the wrong type is ignored and
    // keeps its old value; a body with none of them still answers with the unchanged agent.
    for (auto& a : w->agents) {
      if (a["id"] != id) continue;
      if (body.contains("agentName") && body["agentName"].is_string()) a["display_name"] = body["agentName"];
      if (body.contains("roleSlugs") && body["roleSlugs"].is_array()) a["role_slugs"] = body["roleSlugs"];
      if (body.contains("functionalityDescriptor") && body["functionalityDescriptor"].is_string())
        a["functionality_descriptor"] = body["functionalityDescriptor"];
      send_json(res, {{"ok", true}, {"agent", a}});
      return;
    }
    send_json(res, {{"error", "Agent not found"}}, 404);
  });
  s.on("POST", "/app/team/agents/[^/]+/destroy", [w](const httplib::Request& req, httplib::Response& res) {
    std::string id = capture(req.path, "/app/team/agents/([^/]+)/destroy");
    json body = parse_body(req);
    std::lock_guard l(w->m);
    auto& list = w->agents;
    // An unknown id simply falls through the loop and still gets the success answer, so destroying
    // the same agent twice succeeds both times. The loop stops after the erase because the
    // iterator is no longer valid.
    for (auto it = list.begin(); it != list.end(); ++it) {
      if ((*it)["id"] == id) {
        list.erase(it);
        break;
      }
    }
    // The agent is gone from the list whatever "destroyImmediately" says; the flag is only echoed
    // back, as true when the body leaves it out.
    send_json(res, {{"ok", true}, {"immediate", body.value("destroyImmediately", true)}});
  });
}

// The creating handler keeps a reference to `s` and asks for its address when a request arrives,
// so the service must outlive its handlers. The workspace is held by shared pointer instead.
void add_managed_bot_routes(FakeService& s, const std::shared_ptr<Workspace>& w) {
  // A request completes at its first poll: the new agent joins the team.
  s.on("POST", "/app/managed-bots/requests", [w, &s](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(w->m);
    std::string id = w->new_id("req");
    // Nothing in the body is checked here; defaults for missing fields are filled in when the
    // request is polled.
    w->bot_requests[id] = body;
    send_json(res, {{"ok", true},
                    {"request_id", id},
                    {"status", "pending"},
                    {"creation_link", s.url() + "/__fake/telegram/newbot?request=" + id}},
              201);
  });
  // Where the creation link leads in a browser: Telegram's part, done.
  s.on("GET", "/__fake/telegram/newbot", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><title>Bot created</title><p>The stand-in created the bot. Return to Corvane.</p>",
                    "text/html");
  });
  s.on("GET", "/app/managed-bots/requests/.+", [w](const httplib::Request& req, httplib::Response& res) {
    std::string id = capture(req.path, "/app/managed-bots/requests/(.+)");
    std::lock_guard l(w->m);
    auto it = w->bot_requests.find(id);
    // An unknown request is reported in the body with HTTP status 200, not as a 404. A completed
    // request is erased below, so polling it a second time also ends here.
    if (it == w->bot_requests.end()) {
      send_json(res, {{"id", id}, {"status", "error"}, {"team_agent", nullptr}, {"error_message", "Unknown request"}});
      return;
    }
    // This refers into the map entry, so everything needed from it has to be read before the erase
    // below.
    const json& b = it->second;
    json agent = {{"id", w->new_id("agent")},
                  {"display_name", b.value("agentName", "New agent")},
                  {"bot_username", b.value("suggestedUsername", "new_bot")},
                  {"status", "active"},
                  {"setup_step", "active"},
                  {"agent_id", w->new_id("ag")},
                  {"agent_nickname", b.value("agentName", "")},
                  {"role_slugs", b.value("roleSlugs", json::array())},
                  {"functionality_descriptor", b.value("functionalityDescriptor", "")}};
    w->agents.push_back(agent);
    w->bot_requests.erase(it);
    send_json(res, {{"id", id}, {"status", "completed"}, {"team_agent", agent}, {"error_message", nullptr}});
  });
}

void add_composio_routes(FakeService& s, const std::shared_ptr<Workspace>& w) {
  s.on("GET", "/app/composio/toolkits", [w](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(w->m);
    send_json(res, {{"toolkits", w->toolkits}});
  });
  s.on("GET", "/app/composio/toolkit-details", [](const httplib::Request& req, httplib::Response& res) {
    send_json(res, {{"slug", req.get_param_value("toolkit")}, {"tools", json::array()}});
  });
  // Connecting only hands out an address and changes nothing yet; the account appears when that
  // address is opened. The toolkit name is not checked here, so an unknown one gets a link too and
  // fails with 404 there.
  s.on("POST", "/app/composio/connect", [&s](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::string toolkit = body.value("toolkit", "");
    send_json(res, {{"redirectUrl", s.url() + "/__fake/composio/authorize?toolkit=" + query_encode(toolkit)}});
  });
  // Where the connect address leads in a browser: the user approves there,
  // the toolkit gains an active account, and the browser is sent back to the
  // program's return link, as the integration service does.
  s.on("GET", "/__fake/composio/authorize", [w](const httplib::Request& req, httplib::Response& res) {
    std::string slug = req.get_param_value("toolkit");
    std::lock_guard l(w->m);
    for (auto& toolkit : w->toolkits) {
      if (toolkit["slug"] != slug) continue;
      // Each visit adds another account, even when the toolkit already has one, so a test can
      // build up several. The label starts empty and can be set through the rename route.
      toolkit["connectedAccounts"].push_back({{"id", w->new_id("account")},
                                              {"toolkitSlug", slug},
                                              {"toolkitName", toolkit["name"]},
                                              {"toolkitLogoUrl", toolkit["logo"]},
                                              {"status", "ACTIVE"},
                                              {"connectedAt", now_iso()},
                                              {"displayLabel", ""}});
      toolkit["isConnected"] = true;
      // The slug is encoded again because `get_param_value` returned it decoded, and it now goes
      // into a new query string.
      std::string link = "corvane://composio/connected?toolkit=" + query_encode(slug);
      res.status = 302;
      res.set_header("Location", link);
      // The page repeats the link from the redirect, so the way back is also there for a client
      // that shows the body.
      res.set_content("<a href=\"" + link + "\">Return to Corvane Desktop</a>", "text/html");
      return;
    }
    send_json(res, {{"ok", false}, {"error", "Unknown toolkit"}}, 404);
  });
  // Finds the connected account named in the body; answers 404 when there is none.
  auto with_account = [w](const httplib::Request& req, httplib::Response& res, auto change) {
    json body = parse_body(req);
    std::string id = body.value("connectedAccountId", "");
    std::lock_guard l(w->m);
    for (auto& toolkit : w->toolkits) {
      auto& accounts = toolkit["connectedAccounts"];
      for (auto it = accounts.begin(); it != accounts.end(); ++it) {
        if ((*it)["id"] != id) continue;
        // `change` may erase the account, which invalidates `it`; hence the answer and return
        // directly after it, without another step of the loop.
        change(body, toolkit, accounts, it);
        send_json(res, {{"ok", true}});
        return;
      }
    }
    send_json(res, {{"error", "Connected account not found"}}, 404);
  };
  s.on("POST", "/app/composio/disconnect", [with_account](const httplib::Request& req, httplib::Response& res) {
    with_account(req, res, [](const json&, json& toolkit, json& accounts, json::iterator it) {
      accounts.erase(it);
      // Worked out after the erase: removing "ca-1", Slack's only account at the start, leaves an
      // empty list and sets this to false, while with a second account it would stay true.
      toolkit["isConnected"] = !accounts.empty();
    });
  });
  s.on("POST", "/app/composio/rename", [with_account](const httplib::Request& req, httplib::Response& res) {
    // A body without "displayName" clears the label rather than leaving the old one.
    with_account(req, res, [](const json& body, json&, json&, json::iterator it) {
      (*it)["displayLabel"] = body.value("displayName", "");
    });
  });
}

const RouteRegistrar workspace("workspace", [](FakeService& s) {
  // Created once per run of this function and handed to all three groups, so an agent made by a
  // bot request shows up in the agent list.
  auto w = std::make_shared<Workspace>();
  add_agent_routes(s, w);
  add_managed_bot_routes(s, w);
  add_composio_routes(s, w);
  // Events are acknowledged without being read or kept.
  s.on("POST", "/app/analytics/track",
       [](const httplib::Request&, httplib::Response& res) { send_json(res, {{"ok", true}}); });
});

}  // namespace
}  // namespace corvane::fake
