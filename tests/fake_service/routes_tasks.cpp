// The task board of the program-mode stand-in: tasks live in memory, every
// change is played to the open task change streams, and the built-in
// assistant warms up, runs (writing a transcript) and finishes as time passes;
// those changes are played too.
//   GET    /app/tasks[?priority,assigneeAgentId,assigneeUserId,unassigned,tags,tagMatch,projectId,q,sort]
//   GET    /app/tasks/meta           agents, members, tags, team role
//   GET    /app/tasks/stream         "ready", then a "change" per change, keep-alive every 15 s
//   POST   /app/tasks                create        GET/PUT/DELETE /app/tasks/{id}
//   POST   /app/tasks/{id}/move {status}, /reorder {position}, /stop, /start-now
//   GET    /app/tasks/{id}/activity[?runId]
// Control routes for tests:
//   GET  /__fake/tasks           every task
//   POST /__fake/tasks           {task fields}: a task made by someone else (a "task.created" change)
//   POST /__fake/tasks/reset     {"tasks": [...]}: replaces the board (no change is played)
//   POST /__fake/tasks/change    {change}: plays a change as it is
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;
using Clock = std::chrono::system_clock;

constexpr int kWarmupSeconds = 90;
constexpr int kActivityStepSeconds = 3;
constexpr int kRunSeconds = 60;

void send_json(httplib::Response& res, const json& value, int status = 200) {
  res.status = status;
  res.set_content(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json parse_body(const httplib::Request& req) {
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

// The task id in a path under /app/tasks/ (empty when there is none).
std::string task_id_in(const std::string& path) {
  static const std::regex id("/app/tasks/([^/]+).*");
  std::smatch m;
  return std::regex_match(path, m, id) ? m[1].str() : "";
}

std::string iso_time(Clock::time_point t) {
  std::time_t secs = Clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

Clock::time_point parse_iso(const std::string& text) {
  std::tm tm{};
  if (!strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return Clock::time_point{};
  return Clock::from_time_t(timegm(&tm));
}

const std::vector<std::string> kStatuses = {"later", "todo", "doing", "verify", "done"};
const std::vector<std::string> kPriorities = {"none", "low", "medium", "high", "urgent"};

int rank(const std::vector<std::string>& order, const json& value) {
  auto it = std::find(order.begin(), order.end(), value.is_string() ? value.get<std::string>() : "");
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string text_of(const json& task, const char* key) {
  auto it = task.find(key);
  return it != task.end() && it->is_string() ? it->get<std::string>() : "";
}

double number_of(const json& task, const char* key) {
  auto it = task.find(key);
  return it != task.end() && it->is_number() ? it->get<double>() : 0.0;
}

// What the assistant says while it works, one entry more every few seconds.
const json kTranscript = json::array({
    {{"t", "r"}, {"x", "Reading the task and its comments to see what is asked."}},
    {{"t", "t"}, {"x", "search_workspace"}},
    {{"t", "p"}, {"x", "Found 3 related pages"}},
    {{"t", "r"}, {"x", "The pages agree on the approach; drafting the change now."}},
    {{"t", "t"}, {"x", "write_page"}},
    {{"t", "p"}, {"x", "Draft saved"}},
});

struct Board {
  std::mutex m;
  std::condition_variable changed;
  std::vector<json> tasks;
  std::vector<std::string> changes;  // every change played, as JSON text
  int next_id = 1;

  std::string new_id() { return "TSK-" + std::to_string(next_id++); }

  json* find(const std::string& id) {
    for (auto& t : tasks)
      if (text_of(t, "id") == id) return &t;
    return nullptr;
  }

  // Above the first card of the column.
  long long top_position(const std::string& status) {
    double top = 1000;
    bool any = false;
    for (const auto& t : tasks) {
      if (text_of(t, "status") != status) continue;
      double p = number_of(t, "position");
      top = any ? std::min(top, p) : p;
      any = true;
    }
    return any ? static_cast<long long>(std::floor(top)) - 1000 : 1000;
  }

  void play(const json& change) {
    changes.push_back(change.dump());
    changed.notify_all();
  }

  // The assistant's clock: a warm-up that has run out becomes a run, and a
  // run that has had its time is done (the task waits in Verify, unassigned).
  // Answers whether the task changed.
  bool advance(json& t, Clock::time_point now) {
    if (!t.value("assignee_builtin", false)) return false;
    std::string state = text_of(t, "builtin_run_state");
    if (state == "warming" && parse_iso(text_of(t, "builtin_activate_at")) <= now) {
      t["builtin_run_state"] = "running";
      t["builtin_started_at"] = iso_time(now);
      t["status"] = "doing";
    } else if (state == "running" && parse_iso(text_of(t, "builtin_started_at")) + std::chrono::seconds(kRunSeconds) <= now) {
      t["builtin_run_state"] = "";
      t["assignee_builtin"] = false;
      t["status"] = "verify";
    } else {
      return false;
    }
    touch(t);
    return true;
  }

  // Moves the assistant's clock on every task and plays what changed.
  void advance_all() {
    auto now = Clock::now();
    for (auto& t : tasks)
      if (advance(t, now)) play({{"type", "task.updated"}, {"taskId", t["id"]}});
  }

  json make(const json& fields) {
    std::string now = iso_time(Clock::now());
    json t = {{"id", new_id()},   {"title", "Untitled task"}, {"description", ""},       {"status", "todo"},
              {"priority", "none"}, {"tags", json::array()},  {"pinned", false},          {"project", nullptr},
              {"assignee_builtin", false}, {"assignee_agent_id", nullptr}, {"assignee_user_id", nullptr},
              {"builtin_run_state", ""}, {"builtin_activate_at", nullptr}, {"builtin_model", nullptr},
              {"attachment_count", 0}, {"associated_tasks", json::array()}, {"repositories", json::array()},
              {"schedule", nullptr}, {"created_at", now}, {"updated_at", now}};
    apply(t, fields);
    if (!fields.contains("position")) t["position"] = top_position(text_of(t, "status"));
    if (text_of(t, "builtin_run_state") == "running" && !t.contains("builtin_started_at"))
      t["builtin_started_at"] = iso_time(Clock::now());
    return t;
  }

  // Takes the fields a client may set, in the service's names or the
  // editor's request names.
  void apply(json& t, const json& f) {
    for (const char* key : {"title", "description", "status", "priority", "tags", "pinned", "project", "position",
                            "attachment_count", "associated_tasks", "repositories", "schedule", "builtin_model",
                            "assignee_agent_id", "assignee_user_id", "assignee_builtin", "builtin_run_state",
                            "builtin_activate_at", "updated_at", "created_at", "id"}) {
      if (f.contains(key)) t[key] = f[key];
    }
    if (f.contains("assigneeAgentId")) t["assignee_agent_id"] = f["assigneeAgentId"];
    if (f.contains("assigneeUserId")) t["assignee_user_id"] = f["assigneeUserId"];
    if (f.contains("builtinModel")) t["builtin_model"] = f["builtinModel"];
    bool builtin = f.value("assignee", std::string()) == "builtin";
    if (builtin) {
      t["assignee_builtin"] = true;
      t["assignee_agent_id"] = nullptr;
      t["assignee_user_id"] = nullptr;
    } else if (f.contains("assigneeAgentId") || f.contains("assigneeUserId")) {
      t["assignee_builtin"] = false;
      t["builtin_run_state"] = "";
      t["builtin_activate_at"] = nullptr;
    }
    if (builtin && text_of(t, "status") == "todo" && text_of(t, "builtin_run_state").empty()) {
      t["builtin_run_state"] = "warming";
      t["builtin_activate_at"] = iso_time(Clock::now() + std::chrono::seconds(kWarmupSeconds));
    }
  }

  void touch(json& t) { t["updated_at"] = iso_time(Clock::now()); }
};

bool matches(const json& t, const httplib::Request& req) {
  auto param = [&](const char* key) { return req.has_param(key) ? req.get_param_value(key) : std::string(); };
  if (!param("priority").empty() && text_of(t, "priority") != param("priority")) return false;
  if (!param("assigneeAgentId").empty() && text_of(t, "assignee_agent_id") != param("assigneeAgentId")) return false;
  if (!param("assigneeUserId").empty() && text_of(t, "assignee_user_id") != param("assigneeUserId")) return false;
  if (param("unassigned") == "1" &&
      (t.value("assignee_builtin", false) || !text_of(t, "assignee_agent_id").empty() ||
       !text_of(t, "assignee_user_id").empty()))
    return false;
  if (!param("projectId").empty()) {
    const json& p = t.value("project", json());
    if (!p.is_object() || text_of(p, "id") != param("projectId")) return false;
  }
  if (!param("tags").empty()) {
    std::vector<std::string> wanted;
    std::string all = param("tags");
    for (std::size_t at = 0; at <= all.size();) {
      auto comma = all.find(',', at);
      if (comma == std::string::npos) comma = all.size();
      if (comma > at) wanted.push_back(all.substr(at, comma - at));
      at = comma + 1;
    }
    const json& tags = t.value("tags", json::array());
    auto has = [&](const std::string& tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    bool every = param("tagMatch") == "all";
    bool ok = every ? std::all_of(wanted.begin(), wanted.end(), has) : std::any_of(wanted.begin(), wanted.end(), has);
    if (!ok) return false;
  }
  if (!param("q").empty()) {
    std::string q = lower(param("q"));
    if (lower(text_of(t, "title")).find(q) == std::string::npos &&
        lower(text_of(t, "description")).find(q) == std::string::npos &&
        lower(text_of(t, "id")).find(q) == std::string::npos)
      return false;
  }
  return true;
}

// The service's order for a sort key; without one, the manual order
// (pinned first, then by position).
void sort_tasks(std::vector<json>& list, const std::string& sort) {
  auto by = [&](auto key, bool descending) {
    std::stable_sort(list.begin(), list.end(), [&](const json& a, const json& b) {
      return descending ? key(b) < key(a) : key(a) < key(b);
    });
  };
  auto text = [](const char* k) { return [k](const json& t) { return text_of(t, k); }; };
  if (sort == "updated_asc" || sort == "updated_desc") by(text("updated_at"), sort == "updated_desc");
  else if (sort == "created_asc" || sort == "created_desc") by(text("created_at"), sort == "created_desc");
  else if (sort == "title_asc" || sort == "title_desc")
    by([](const json& t) { return lower(text_of(t, "title")); }, sort == "title_desc");
  else if (sort == "id_asc" || sort == "id_desc") by(text("id"), sort == "id_desc");
  else if (sort == "priority_asc" || sort == "priority_desc")
    by([](const json& t) { return rank(kPriorities, t.value("priority", json())); }, sort == "priority_desc");
  else if (sort == "status_asc" || sort == "status_desc")
    by([](const json& t) { return rank(kStatuses, t.value("status", json())); }, sort == "status_desc");
  else
    by([](const json& t) { return std::make_pair(t.value("pinned", false) ? 0 : 1, number_of(t, "position")); },
       false);
}

void seed(Board& b) {
  auto now = Clock::now();
  json project = {{"id", "prj-1"}, {"name", "Launch"}, {"color", "#7c8cf8"}};
  b.tasks.push_back(b.make({{"title", "Collect ideas for the spring newsletter"}, {"status", "later"}, {"tags", {"docs"}}}));
  b.tasks.push_back(b.make({{"title", "Draft the onboarding checklist"},
                                  {"description", "Steps a new teammate follows in the first week, with @[Page: Team handbook] as the base."},
                                  {"status", "todo"}, {"priority", "high"}, {"tags", {"docs", "design"}},
                                  {"assignee_user_id", "user-1"}, {"project", project}}));
  json warming = b.make({{"title", "Summarise last week's customer calls"}, {"status", "todo"}, {"priority", "medium"}});
  warming["assignee_builtin"] = true;
  warming["builtin_run_state"] = "warming";
  warming["builtin_activate_at"] = iso_time(now + std::chrono::hours(1));
  b.tasks.push_back(warming);
  b.tasks.push_back(b.make({{"title", "Fix the export of archived tasks"}, {"status", "doing"}, {"priority", "urgent"},
                                  {"tags", {"bug", "backend"}}, {"assignee_agent_id", "agent-1"}, {"attachment_count", 2},
                                  {"repositories", {"corvane/service"}}}));
  json running = b.make({{"title", "Research pricing pages of three competitors"}, {"status", "doing"},
                               {"priority", "low"}, {"builtin_model", "anthropic/claude-sonnet-4"}});
  running["assignee_builtin"] = true;
  running["builtin_run_state"] = "running";
  running["builtin_started_at"] = iso_time(now);
  b.tasks.push_back(running);
  b.tasks.push_back(b.make({{"title", "Review the new sign-in screen"}, {"status", "verify"}, {"priority", "medium"},
                                  {"tags", {"design"}}, {"pinned", true}, {"project", project},
                                  {"schedule", {{"summary", "Every Monday at 09:00"}, {"enabled", true}}}}));
  b.tasks.push_back(b.make({{"title", "Publish release notes for 0.3"}, {"status", "done"}, {"assignee_user_id", "user-2"}}));
}

json meta() {
  return {{"agents", json::array({{{"id", "agent-1"}, {"display_name", "Nova"}}})},
          {"members", json::array({{{"id", "user-1"}, {"first_name", "Ada"}, {"last_name", "Lovelace"}, {"email", "ada@example.com"}},
                                   {{"id", "user-2"}, {"first_name", ""}, {"last_name", ""}, {"email", "grace@example.com"}}})},
          {"tags", json::array({"backend", "bug", "design", "docs"})},
          {"team_role", "owner"},
          {"github", {{"connected", false}, {"repos", json::array()}}}};
}

void serve_change_stream(FakeService& s, const std::shared_ptr<Board>& board) {
  FakeService* svc = &s;
  s.on("GET", "/app/tasks/stream", [board, svc](const httplib::Request&, httplib::Response& res) {
    std::size_t cursor;
    {
      std::lock_guard l(board->m);
      cursor = board->changes.size();
    }
    res.set_chunked_content_provider("text/event-stream", [board, svc, cursor](size_t, httplib::DataSink& sink) mutable {
      std::string ready = "event: ready\ndata: {}\n\n";
      if (!sink.write(ready.data(), ready.size())) return false;
      auto last_write = std::chrono::steady_clock::now();
      while (svc->server().is_running() && sink.is_writable()) {
        std::vector<std::string> fresh;
        {
          std::unique_lock l(board->m);
          board->changed.wait_for(l, std::chrono::milliseconds(100), [&] { return board->changes.size() > cursor; });
          board->advance_all();
          fresh.assign(board->changes.begin() + static_cast<std::ptrdiff_t>(cursor), board->changes.end());
          cursor = board->changes.size();
        }
        for (const auto& change : fresh) {
          std::string block = "event: change\ndata: " + change + "\n\n";
          if (!sink.write(block.data(), block.size())) return false;
          last_write = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - last_write > std::chrono::seconds(15)) {
          std::string comment = ": keep-alive\n\n";
          if (!sink.write(comment.data(), comment.size())) return false;
          last_write = std::chrono::steady_clock::now();
        }
      }
      return false;
    });
  });
}

const char* const kTaskId = "/app/tasks/((?!meta$|stream$)[^/]+)";

const RouteRegistrar tasks("tasks", [](FakeService& s) {
  auto board = std::make_shared<Board>();
  seed(*board);

  s.on("GET", "/app/tasks", [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    board->advance_all();
    std::vector<json> list;
    for (const auto& t : board->tasks)
      if (matches(t, req)) list.push_back(t);
    sort_tasks(list, req.has_param("sort") ? req.get_param_value("sort") : "");
    send_json(res, {{"tasks", list}});
  });
  s.on("GET", "/app/tasks/meta", [](const httplib::Request&, httplib::Response& res) { send_json(res, meta()); });
  serve_change_stream(s, board);

  // A new task, from the page or (through the control route) from someone else.
  auto create = [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    json t = board->make(parse_body(req));
    board->tasks.insert(board->tasks.begin(), t);
    board->play({{"type", "task.created"}, {"taskId", t["id"]}});
    send_json(res, {{"task", t}});
  };
  s.on("POST", "/app/tasks", create);

  // One task: read, change, delete, and the actions on it.
  auto with_task = [board](auto action) {
    return [board, action](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard l(board->m);
      json* t = board->find(task_id_in(req.path));
      if (!t) return send_json(res, {{"error", "task not found"}}, 404);
      if (board->advance(*t, Clock::now())) board->play({{"type", "task.updated"}, {"taskId", (*t)["id"]}});
      action(*board, *t, parse_body(req), req, res);
    };
  };
  auto changed = [](Board& b, json& t, const char* type) {
    b.touch(t);
    b.play({{"type", type}, {"taskId", t["id"]}});
  };

  s.on("GET", kTaskId, with_task([](Board&, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         send_json(res, {{"task", t}});
       }));
  s.on("PUT", kTaskId, with_task([changed](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         b.apply(t, body);
         changed(b, t, "task.updated");
         send_json(res, {{"task", t}});
       }));
  s.on("DELETE", kTaskId, [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    std::string id = task_id_in(req.path);
    auto before = board->tasks.size();
    std::erase_if(board->tasks, [&](const json& t) { return text_of(t, "id") == id; });
    if (board->tasks.size() == before) return send_json(res, {{"error", "task not found"}}, 404);
    board->play({{"type", "task.deleted"}, {"taskId", id}});
    send_json(res, {{"ok", true}});
  });
  s.on("POST", std::string(kTaskId) + "/move",
       with_task([changed](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         std::string status = body.value("status", std::string());
         if (rank(kStatuses, status) < 0) return send_json(res, {{"error", "unknown status"}}, 400);
         if (status != text_of(t, "status")) {
           t["position"] = b.top_position(status);
           t["status"] = status;
         }
         changed(b, t, "task.moved");
         send_json(res, {{"task", t}});
       }));
  s.on("POST", std::string(kTaskId) + "/reorder",
       with_task([changed](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         if (!body.contains("position") || !body["position"].is_number())
           return send_json(res, {{"error", "position must be a number"}}, 400);
         t["position"] = body["position"];
         changed(b, t, "task.reordered");
         send_json(res, {{"task", t}});
       }));
  s.on("POST", std::string(kTaskId) + "/stop",
       with_task([changed](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         t["assignee_builtin"] = false;
         t["builtin_run_state"] = "";
         t["builtin_activate_at"] = nullptr;
         t["status"] = "todo";
         changed(b, t, "task.updated");
         send_json(res, {{"ok", true}});
       }));
  s.on("POST", std::string(kTaskId) + "/start-now",
       with_task([changed](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         if (!t.value("assignee_builtin", false)) return send_json(res, {{"error", "Corvane is not assigned"}}, 400);
         t["builtin_activate_at"] = iso_time(Clock::now());
         b.advance(t, Clock::now());
         changed(b, t, "task.updated");
         send_json(res, {{"task", t}});
       }));
  s.on("GET", std::string(kTaskId) + "/activity",
       with_task([](Board&, json& t, const json&, const httplib::Request& req, httplib::Response& res) {
         bool running = text_of(t, "builtin_run_state") == "running" && !req.has_param("runId");
         std::size_t shown = kTranscript.size();
         if (running) {
           auto elapsed = Clock::now() - parse_iso(text_of(t, "builtin_started_at"));
           auto steps = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() / kActivityStepSeconds + 1;
           shown = std::min<std::size_t>(kTranscript.size(), static_cast<std::size_t>(std::max<long long>(steps, 0)));
         }
         json entries(kTranscript.begin(), kTranscript.begin() + static_cast<std::ptrdiff_t>(shown));
         json model = t.value("builtin_model", json());
         send_json(res, {{"activity", entries},
                         {"running", running},
                         {"model", model.is_string() ? model : json("openai/gpt-4.1-mini")},
                         {"cost_micros", 1200 * static_cast<long long>(shown)}});
       }));

  s.on("GET", "/__fake/tasks", [board](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(board->m);
    send_json(res, {{"tasks", board->tasks}});
  });
  s.on("POST", "/__fake/tasks", create);
  s.on("POST", "/__fake/tasks/reset", [board](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(board->m);
    board->tasks.clear();
    for (const auto& fields : body.value("tasks", json::array()))
      if (fields.is_object()) board->tasks.push_back(board->make(fields));
    send_json(res, {{"tasks", board->tasks}});
  });
  s.on("POST", "/__fake/tasks/change", [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    board->play(parse_body(req));
    send_json(res, {{"ok", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
