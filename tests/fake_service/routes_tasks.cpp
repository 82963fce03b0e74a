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
// The editor's sections and the board's menus (add_editor_routes):
//   GET /app/tasks/tags, PUT|DELETE /app/tasks/tags/{tag} {to}
//   GET /app/tasks/shares, POST|DELETE /app/tasks/{id}/share, POST /app/tasks/share/disable-all
//   GET|PUT|DELETE /app/tasks/{id}/schedule, POST /app/tasks/{id}/schedule/pause|resume
//   GET /app/tasks/{id}/runs, POST /app/tasks/{id}/runs/run-now
//   GET|POST /app/tasks/{id}/comments, DELETE /app/tasks/{id}/comments/{cid}
//   GET|POST /app/tasks/{id}/attachments {fileId}, DELETE /app/tasks/{id}/attachments/{aid}
//   POST /app/tasks/clear, POST /app/tasks/{id}/duplicate, GET /app/tasks/export?format=csv|json|pdf|xlsx
//   POST /app/tasks/improve-description, /suggest-tags, /test-run
// Control routes for tests:
//   GET  /__fake/tasks           every task
//   POST /__fake/tasks           {task fields}: a task made by someone else (a "task.created" change)
//   POST /__fake/tasks/reset     {"tasks": [...]}: replaces the board (no change is played)
//   POST /__fake/tasks/change    {change}: plays a change as it is
//   POST /__fake/tasks/{id}/comments {comment fields}: a comment by someone else (the assistant, an agent)
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "fake_service/fake_service.h"
#include "fake_service/omni_store.h"

namespace corvane::fake {
namespace {

using nlohmann::json;
using Clock = std::chrono::system_clock;

// One Board holds the tasks and a log of changes; handlers that use it lock its mutex, edit the
// task's JSON in place and play a change. Each open stream reads that log from its own position,
// so streams do not take changes from one another. No timer drives the assistant: its state moves
// when a list request, a with_task route or an open stream calls advance. Pointers from find() go
// straight into the task vector, so they hold under the lock and until a task is inserted or
// erased.
constexpr int kWarmupSeconds = 90;
// The first entry shows at once and the sixth after 15 seconds, so the transcript is complete well
// before a run ends.
constexpr int kActivityStepSeconds = 3;
// A minimum rather than an exact length, since the end is noticed at the next call to advance.
constexpr int kRunSeconds = 60;

// Invalid UTF-8 is replaced on output, where a strict dump() would throw and lose the reply.
void send_json(httplib::Response& res, const json& value, int status = 200) {
  res.status = status;
  res.set_content(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Handlers can use value() and contains() on the result without checking its type, because
// anything but an object has become {}.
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

// gmtime_r fills a local struct, where gmtime would share one buffer between the server's threads.
// The text is UTC in whole seconds with a fixed width, so comparing two of these strings as text
// puts them in time order, which sort_tasks relies on.
std::string iso_time(Clock::time_point t) {
  std::time_t secs = Clock::to_time_t(t);
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// Reverses iso_time: timegm reads the fields as UTC, and whatever follows the seconds is ignored.
// Text that does not parse, an empty string included, gives the epoch. To advance that is a time
// long past, so a warm-up or a run without a valid time counts as over.
Clock::time_point parse_iso(const std::string& text) {
  std::tm tm{};
  if (!strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return Clock::time_point{};
  return Clock::from_time_t(timegm(&tm));
}

// The order gives the rank used when sorting by status, and membership decides which statuses
// /move accepts.
const std::vector<std::string> kStatuses = {"later", "todo", "doing", "verify", "done"};
// Lowest first, so priority_desc puts urgent tasks on top.
const std::vector<std::string> kPriorities = {"none", "low", "medium", "high", "urgent"};

// An unknown or non-text value gives -1, which sorts before the known ones in ascending order and
// serves /move as its test for a bad status.
int rank(const std::vector<std::string>& order, const json& value) {
  auto it = std::find(order.begin(), order.end(), value.is_string() ? value.get<std::string>() : "");
  return it == order.end() ? -1 : static_cast<int>(it - order.begin());
}

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads a null or missing field as an empty string, where value() with a text default would throw
// on null. Unset assignees are stored as null, so the filters depend on this.
std::string text_of(const json& task, const char* key) {
  auto it = task.find(key);
  return it != task.end() && it->is_string() ? it->get<std::string>() : "";
}

// A task without a numeric position counts as 0, both when sorting and when looking for the top of
// a column.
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

// The methods take no lock; whoever calls them must already hold m. The streams wait on the
// condition variable with the same mutex.
struct Board {
  std::mutex m;
  std::condition_variable changed;
  std::vector<json> tasks;
  // Streams keep an index into this list, so entries must not be removed or reordered while a
  // stream is open; the code here just appends.
  std::vector<std::string> changes;  // every change played, as JSON text
  // Seeding uses up TSK-1 to TSK-7, so the next task made is TSK-8.
  int next_id = 1;
  // What the editor's sections keep per task id: the schedule record, and
  // lists of runs (newest first), comments and attachments (oldest first).
  std::map<std::string, json> schedules, runs, comments, attachments;
  // Runs, comments, attachments and share tokens draw on this one counter, so a comment "cmt-1"
  // may be followed by a run "run-2".
  int next_item = 1;

  std::string new_item(const char* prefix) { return prefix + std::to_string(next_item++); }

  // Drops what the sections keep for a task that is gone.
  void forget(const std::string& id) {
    // Erasing a key that a map does not have does nothing, so the caller need not know which
    // sections the task used.
    for (auto* kept : {&schedules, &runs, &comments, &attachments}) kept->erase(id);
  }

  std::string new_id() { return "TSK-" + std::to_string(next_id++); }

  // The result may be null, and it points into the vector: use it before anything inserts or
  // erases a task.
  json* find(const std::string& id) {
    for (auto& t : tasks)
      if (text_of(t, "id") == id) return &t;
    return nullptr;
  }

  // Above the first card of the column.
  long long top_position(const std::string& status) {
    // With cards at 250.5 and 1000 the answer is 250 - 1000 = -750; an empty column gives 1000.
    // Positions may therefore be negative. The flag makes the first card found set the minimum,
    // since otherwise the starting 1000 would win in a column whose lowest card is at 5000.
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

  // The change is turned into text at once, so later edits of the task do not alter it. dump()
  // without an indent writes a single line, which lets the stream send it as one "data:" line. The
  // caller holds m.
  void play(const json& change) {
    changes.push_back(change.dump());
    changed.notify_all();
  }

  // The assistant's clock: a warm-up that has run out becomes a run, and a
  // run that has had its time is done (the task waits in Verify, unassigned).
  // Answers whether the task changed.
  bool advance(json& t, Clock::time_point now) {
    // Tasks not given to the assistant are left alone, so clearing this flag is enough to stop the
    // clock for a task.
    if (!t.value("assignee_builtin", false)) return false;
    std::string state = text_of(t, "builtin_run_state");
    // One call makes at most one step: a task whose warm-up ended long ago becomes running now,
    // and its run is counted from this moment, not from the planned time. The end is found by a
    // later call.
    if (state == "warming" && parse_iso(text_of(t, "builtin_activate_at")) <= now) {
      t["builtin_run_state"] = "running";
      t["builtin_started_at"] = iso_time(now);
      t["status"] = "doing";
    } else if (state == "running" && parse_iso(text_of(t, "builtin_started_at")) + std::chrono::seconds(kRunSeconds) <= now) {
      // Clearing both fields makes the next call return early, so the finish is reported once.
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
    // One reading of the clock serves the whole pass, so the tasks are judged at the same moment.
    auto now = Clock::now();
    for (auto& t : tasks)
      if (advance(t, now)) play({{"type", "task.updated"}, {"taskId", t["id"]}});
  }

  // Builds a task but does not add it to the board; the caller inserts it and plays any change.
  // Defaults come first and the given fields go over them, so an "id" in the fields replaces the
  // new one, although the counter has moved on by then.
  json make(const json& fields) {
    std::string now = iso_time(Clock::now());
    json t = {{"id", new_id()},   {"title", "Untitled task"}, {"description", ""},       {"status", "todo"},
              {"priority", "none"}, {"tags", json::array()},  {"pinned", false},          {"project", nullptr},
              {"assignee_builtin", false}, {"assignee_agent_id", nullptr}, {"assignee_user_id", nullptr},
              {"builtin_run_state", ""}, {"builtin_activate_at", nullptr}, {"builtin_model", nullptr},
              {"attachment_count", 0}, {"associated_tasks", json::array()}, {"repositories", json::array()},
              {"schedule", nullptr}, {"created_at", now}, {"updated_at", now}};
    apply(t, fields);
    // Comes after apply because the column depends on the final status. The new task is not in the
    // vector yet, so it does not count as a card of its own column.
    if (!fields.contains("position")) t["position"] = top_position(text_of(t, "status"));
    // apply does not take a start time from the fields. Without one the run would seem to have
    // begun at the epoch, and the next advance would finish it.
    if (text_of(t, "builtin_run_state") == "running" && !t.contains("builtin_started_at"))
      t["builtin_started_at"] = iso_time(Clock::now());
    return t;
  }

  // Takes the fields a client may set, in the service's names or the
  // editor's request names.
  void apply(json& t, const json& f) {
    // Values are copied as they come, and keys outside this list are ignored, among them the
    // sharing fields, which have their own routes.
    for (const char* key : {"title", "description", "status", "priority", "tags", "pinned", "project", "position",
                            "attachment_count", "associated_tasks", "repositories", "schedule", "builtin_model",
                            "assignee_agent_id", "assignee_user_id", "assignee_builtin", "builtin_run_state",
                            "builtin_activate_at", "updated_at", "created_at", "id"}) {
      if (f.contains(key)) t[key] = f[key];
    }
    // The request names are read after the record names, so they win when a body has both.
    if (f.contains("assigneeAgentId")) t["assignee_agent_id"] = f["assigneeAgentId"];
    if (f.contains("assigneeUserId")) t["assignee_user_id"] = f["assigneeUserId"];
    if (f.contains("builtinModel")) t["builtin_model"] = f["builtinModel"];
    // The editor sends the linked tasks' ids; the record carries each one's
    // title and status as the board has them.
    if (f.contains("associatedTaskIds") && f["associatedTaskIds"].is_array()) {
      // Ids that are not on the board are left out. Title and status are copied at this moment, so
      // a later change to the linked task does not show here until the links are sent again.
      json linked = json::array();
      for (const auto& id : f["associatedTaskIds"]) {
        const json* other = id.is_string() ? find(id.get<std::string>()) : nullptr;
        if (other) linked.push_back({{"id", id}, {"title", (*other)["title"]}, {"status", (*other)["status"]}});
      }
      t["associated_tasks"] = linked;
    }
    bool builtin = f.value("assignee", std::string()) == "builtin";
    // The three kinds of assignee exclude one another, so choosing the assistant clears the agent
    // and the user.
    if (builtin) {
      t["assignee_builtin"] = true;
      t["assignee_agent_id"] = nullptr;
      t["assignee_user_id"] = nullptr;
    } else if (f.contains("assigneeAgentId") || f.contains("assigneeUserId")) {
      // Naming an agent or a user, even as null, takes the task from the assistant and drops a
      // warm-up or run in progress.
      t["assignee_builtin"] = false;
      t["builtin_run_state"] = "";
      t["builtin_activate_at"] = nullptr;
    }
    // Runs after the status has been copied, so a status in the same request counts. The test for
    // an empty run state means that saving a task again while it warms up does not restart the 90
    // seconds. In other columns the assistant is assigned but nothing starts.
    if (builtin && text_of(t, "status") == "todo" && text_of(t, "builtin_run_state").empty()) {
      t["builtin_run_state"] = "warming";
      t["builtin_activate_at"] = iso_time(Clock::now() + std::chrono::seconds(kWarmupSeconds));
    }
  }

  void touch(json& t) { t["updated_at"] = iso_time(Clock::now()); }
};

// The filters are joined by "and", and a missing or empty parameter does not filter, so a request
// without parameters matches every task. The list, the export and the clear route all use this
// function.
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
    // Splits at commas and skips empty pieces: "bug,,docs" gives "bug" and "docs". The last piece
    // has no comma after it, so the end of the text stands in for one, and the next position lies
    // past the end and stops the loop.
    for (std::size_t at = 0; at <= all.size();) {
      auto comma = all.find(',', at);
      if (comma == std::string::npos) comma = all.size();
      if (comma > at) wanted.push_back(all.substr(at, comma - at));
      at = comma + 1;
    }
    const json& tags = t.value("tags", json::array());
    auto has = [&](const std::string& tag) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); };
    // Any shared tag is enough unless tagMatch is "all". Tags are compared with their case, unlike
    // the text search below.
    bool every = param("tagMatch") == "all";
    bool ok = every ? std::all_of(wanted.begin(), wanted.end(), has) : std::any_of(wanted.begin(), wanted.end(), has);
    if (!ok) return false;
  }
  if (!param("q").empty()) {
    // Both sides are lowered, and a hit in the title, the description or the id is enough.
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
  // Descending order swaps the two arguments and does not reverse the result, so with the stable
  // sort tasks with equal keys keep their board order in both directions.
  auto by = [&](auto key, bool descending) {
    std::stable_sort(list.begin(), list.end(), [&](const json& a, const json& b) {
      return descending ? key(b) < key(a) : key(a) < key(b);
    });
  };
  auto text = [](const char* k) { return [k](const json& t) { return text_of(t, k); }; };
  // Times can be compared as text because iso_time writes them with a fixed width. A sort key not
  // named in this chain falls through to the manual order, where the pair (0 or 1, position) puts
  // pinned tasks first.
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
  // Set by hand after make(), because "assignee": "builtin" would start the usual 90 seconds; this
  // task stays in its warm-up for an hour unless it is started or changed.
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
  // The run counts from seeding, so this task moves to Verify at the first advance a minute or
  // more later.
  running["builtin_started_at"] = iso_time(now);
  b.tasks.push_back(running);
  b.tasks.push_back(b.make({{"title", "Review the new sign-in screen"}, {"status", "verify"}, {"priority", "medium"},
                                  {"tags", {"design"}}, {"pinned", true}, {"project", project},
                                  {"schedule", {{"summary", "Every Monday at 09:00"}, {"enabled", true}}}}));
  b.tasks.push_back(b.make({{"title", "Publish release notes for 0.3"}, {"status", "done"}, {"assignee_user_id", "user-2"}}));
}

// The agent and user ids are the ones the seeded tasks are assigned to, so change them together.
// One member has empty names and just an e-mail address, which gives the page that case to show.
// The tag list is fixed, while /app/tasks/tags counts what the board carries.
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
      // Taken while the request is handled, before "ready" goes out: the stream starts with the
      // changes played from here on, and one played before the first write is not lost.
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
          // The 100 ms limit matters as much as the wake-up: it brings the loop back to notice a
          // closed connection or a stopping service, and to move the assistant's clock when nobody
          // sends requests. A change that is already in the log ends the wait at once.
          board->changed.wait_for(l, std::chrono::milliseconds(100), [&] { return board->changes.size() > cursor; });
          // Must come before the copy below, so that the changes it plays go out in this same
          // round. wait_for has taken the lock again by now, as advance_all needs.
          board->advance_all();
          // The new entries are copied under the lock and written after it is released, so a slow
          // client does not hold up the other handlers.
          fresh.assign(board->changes.begin() + static_cast<std::ptrdiff_t>(cursor), board->changes.end());
          cursor = board->changes.size();
        }
        for (const auto& change : fresh) {
          std::string block = "event: change\ndata: " + change + "\n\n";
          if (!sink.write(block.data(), block.size())) return false;
          last_write = std::chrono::steady_clock::now();
        }
        // Measured from the last write of either kind, so a busy stream sends no keep-alive
        // comments.
        if (std::chrono::steady_clock::now() - last_write > std::chrono::seconds(15)) {
          std::string comment = ": keep-alive\n\n";
          if (!sink.write(comment.data(), comment.size())) return false;
          last_write = std::chrono::steady_clock::now();
        }
      }
      // Reached when the client has left or the service is stopping, so the connection is closed
      // rather than the body ended in the normal way.
      return false;
    });
  });
}

// The lookahead keeps "meta" and "stream" from being read as task ids. Because of the "$" it
// excludes those exact words at the end of a path; an id such as "metadata" still matches.
const char* const kTaskId = "/app/tasks/((?!meta$|stream$)[^/]+)";

// Path segment `i` of /app/tasks/{2}/{3}/{4}, percent-decoded (the stand-in
// does not fill req.matches).
std::string segment(const httplib::Request& req, std::size_t i) {
  // The leading slash makes part 0 empty: "/app/tasks/TSK-3/comments/cmt-1" splits into "", "app",
  // "tasks", "TSK-3", "comments", "cmt-1". So 3 is the task id and 5 the id within a section. An
  // index past the end gives an empty string, and a plus sign is not turned into a space.
  std::vector<std::string> parts;
  std::string part;
  for (char c : req.path) {
    if (c == '/') {
      parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return i < parts.size() ? httplib::detail::decode_url(parts[i], false) : "";
}

// Every tag on the board with the number of tasks that carry it.
json tag_usage(const Board& b) {
  // The map also puts the answer in alphabetical order by tag.
  std::map<std::string, int> counts;
  for (const auto& t : b.tasks)
    for (const auto& tag : t.value("tags", json::array()))
      if (tag.is_string()) ++counts[tag.get<std::string>()];
  json out = json::array();
  for (const auto& [tag, n] : counts) out.push_back({{"tag", tag}, {"count", n}});
  return out;
}

// The schedule record the service keeps, from the editor's request body;
// empty (with `error` set) when the body does not describe a schedule.
json schedule_record(const json& body, std::string& error) {
  // A kind outside this list is refused, as is a one-off without a text runAt or a weekly schedule
  // with no days. The caller recognises a refusal by the null result and sends the error text on.
  static const std::vector<std::string> kinds = {"hourly", "daily", "weekdays", "weekly", "monthly", "once"};
  std::string kind = body.value("kind", std::string());
  if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
    error = "unknown schedule kind";
    return nullptr;
  }
  if (kind == "once" && !(body.contains("runAt") && body["runAt"].is_string())) {
    error = "a one-off schedule needs runAt";
    return nullptr;
  }
  if (kind == "weekly" && !(body.contains("daysOfWeek") && body["daysOfWeek"].is_array() && !body["daysOfWeek"].empty())) {
    error = "a weekly schedule needs daysOfWeek";
    return nullptr;
  }
  // A missing field is stored as null, so every record has the same keys. schedule_summary depends
  // on that: it uses operator[] on a const record, which requires the key to exist. The check
  // comes first here for the same reason.
  auto field = [&](const char* key) { return body.contains(key) ? body[key] : json(nullptr); };
  json rec = {{"kind", kind},
              {"enabled", body.value("enabled", true)},
              {"timezone", body.value("timezone", std::string("UTC"))},
              {"at_hour", field("atHour")},
              {"at_minute", field("atMinute")},
              {"days_of_week", field("daysOfWeek")},
              {"day_of_month", field("dayOfMonth")},
              {"run_at", field("runAt")},
              {"on_complete_status", field("onCompleteStatus")}};
  return rec;
}

// The short line the board's card shows for a schedule.
std::string schedule_summary(const json& rec) {
  // Pads to two digits, so 9 and 5 give "09:05"; a null or non-integer value counts as 0 and gives
  // "00".
  auto two = [](const json& v) {
    int n = v.is_number_integer() ? v.get<int>() : 0;
    return (n < 10 ? "0" : "") + std::to_string(n);
  };
  std::string kind = text_of(rec, "kind");
  std::string at = two(rec["at_hour"]) + ":" + two(rec["at_minute"]);
  // An hourly schedule uses the minute alone, for example "Every hour at :05". Daily has no test
  // of its own and is what remains at the end.
  if (kind == "hourly") return "Every hour at :" + two(rec["at_minute"]);
  if (kind == "once") return "Once at " + text_of(rec, "run_at");
  if (kind == "weekdays") return "Weekdays at " + at;
  if (kind == "weekly") return "Weekly at " + at;
  if (kind == "monthly") return "Monthly at " + at;
  return "Daily at " + at;
}

// Quotes a field just when it holds a comma, a quote or a line break, and doubles the quotes
// inside: a"b becomes "a""b". Without this such a title would spill into the next column or row.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The board's tasks an export asks for: the filters named in the native
// export's query (statuses, priority, tag, assignee or unassigned, q).
std::vector<json> export_selection(const Board& b, const httplib::Request& req) {
  auto param = [&](const char* key) { return req.has_param(key) ? req.get_param_value(key) : std::string(); };
  std::vector<json> out;
  for (const auto& t : b.tasks) {
    if (!matches(t, req)) continue;
    std::string statuses = "," + param("statuses") + ",";
    if (statuses != ",," && statuses.find("," + text_of(t, "status") + ",") == std::string::npos) continue;
    const json& tags = t.value("tags", json::array());
    if (!param("tag").empty() && std::find(tags.begin(), tags.end(), param("tag")) == tags.end()) continue;
    out.push_back(t);
  }
  // An empty sort key selects the manual order, so the export lists pinned tasks first and then
  // goes by position.
  sort_tasks(out, "");
  return out;
}

// The fields below must follow the order of this header. Tags are joined with semicolons so that
// they stay in one column.
std::string export_csv(const std::vector<json>& tasks) {
  std::string out = "id,title,status,priority,tags,created_at,updated_at\n";
  for (const auto& t : tasks) {
    std::string tags;
    for (const auto& tag : t.value("tags", json::array()))
      if (tag.is_string()) tags += (tags.empty() ? "" : ";") + tag.get<std::string>();
    out += csv_field(text_of(t, "id")) + "," + csv_field(text_of(t, "title")) + "," + csv_field(text_of(t, "status")) +
           "," + csv_field(text_of(t, "priority")) + "," + csv_field(tags) + "," + csv_field(text_of(t, "created_at")) +
           "," + csv_field(text_of(t, "updated_at")) + "\n";
  }
  return out;
}

// The routes behind the editor's sections and the board's menus: tags,
// public sharing, schedules and runs, comments, attachments, clear,
// duplicate and export. Registered after the task routes so that these
// fixed names win over "/app/tasks/{id}".
void add_editor_routes(FakeService& s, const std::shared_ptr<Board>& board) {
  // The handlers outlive this call, so they keep this pointer, and the service must outlive them.
  FakeService* svc = &s;
  // A handler on one task, the task's id in segment 3; 404 when it is gone.
  auto on_task = [board](auto action) {
    return [board, action](const httplib::Request& req, httplib::Response& res) {
      // Held until the action returns, which keeps the task reference valid; an action must not
      // send the service a request that needs the board. Unlike with_task below, this wrapper does
      // not move the assistant's clock first.
      std::lock_guard l(board->m);
      json* t = board->find(segment(req, 3));
      if (!t) return send_json(res, {{"error", "task not found"}}, 404);
      action(*board, *t, parse_body(req), req, res);
    };
  };
  // The change names the task by id and does not carry its fields, so a client that wants them has
  // to read the task again.
  auto updated = [](Board& b, json& t) {
    b.touch(t);
    b.play({{"type", "task.updated"}, {"taskId", t["id"]}});
  };

  // Tags and their usage, rename and delete across the board.
  s.on("GET", "/app/tasks/tags", [board](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(board->m);
    send_json(res, {{"tags", tag_usage(*board)}});
  });
  auto retag = [board, updated](const httplib::Request& req, httplib::Response& res, bool rename) {
    // Here the path is "/app/tasks/tags/{tag}", so the tag is part 4.
    std::string from = segment(req, 4);
    std::string to = rename ? parse_body(req).value("to", std::string()) : "";
    if (rename && to.empty()) return send_json(res, {{"error", "a new tag name is required"}}, 400);
    std::lock_guard l(board->m);
    int changed = 0;
    for (auto& t : board->tasks) {
      json& tags = t["tags"];
      // Tasks without the tag are skipped: they keep their update time and no change is played for
      // them.
      if (!tags.is_array() || std::find(tags.begin(), tags.end(), from) == tags.end()) continue;
      json next = json::array();
      for (const auto& tag : tags) {
        if (tag == from && !rename) continue;
        json kept = tag == from ? json(to) : tag;
        // Renaming to a tag the task already has merges the two: ["bug","backend"] with bug
        // renamed to backend becomes ["backend"].
        if (std::find(next.begin(), next.end(), kept) == next.end()) next.push_back(kept);
      }
      tags = next;
      updated(*board, t);
      ++changed;
    }
    send_json(res, {{"ok", true}, {"tasks", changed}});
  };
  s.on("PUT", "/app/tasks/tags/[^/]+", [retag](const httplib::Request& req, httplib::Response& res) { retag(req, res, true); });
  s.on("DELETE", "/app/tasks/tags/[^/]+", [retag](const httplib::Request& req, httplib::Response& res) { retag(req, res, false); });

  // Public links: on with its options, off, the list, and all off at once.
  s.on("GET", "/app/tasks/shares", [board, svc](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(board->m);
    json out = json::array();
    for (const auto& t : board->tasks) {
      // Sharing is kept in the task record itself, not in the Board's maps, so tasks that were
      // never shared lack these fields and need the defaults.
      if (!t.value("is_public", false)) continue;
      out.push_back({{"id", t["id"]}, {"title", t["title"]}, {"status", t["status"]},
                     {"show_comments", t.value("share_show_comments", false)},
                     {"show_assignee", t.value("share_show_assignee", false)},
                     {"share_url", svc->url() + "/t/" + text_of(t, "share_token")}});
    }
    send_json(res, {{"shares", out}});
  });
  s.on("POST", std::string(kTaskId) + "/share",
       on_task([updated](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         // A token that exists is kept, so posting again with other options leaves the link as it
         // was. Switching sharing off sets it to null, and sharing the task later gives a new
         // link.
         if (text_of(t, "share_token").empty()) t["share_token"] = "shr-" + text_of(t, "id") + "-" + b.new_item("");
         t["is_public"] = true;
         // Both options are written on every call, so one left out is switched off rather than
         // kept.
         t["share_show_comments"] = body.value("show_comments", false);
         t["share_show_assignee"] = body.value("show_assignee", false);
         updated(b, t);
         send_json(res, {{"task", t}});
       }));
  s.on("DELETE", std::string(kTaskId) + "/share",
       on_task([updated](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         t["is_public"] = false;
         t["share_token"] = nullptr;
         updated(b, t);
         send_json(res, {{"task", t}});
       }));
  s.on("POST", "/app/tasks/share/disable-all", [board, updated](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(board->m);
    int n = 0;
    for (auto& t : board->tasks) {
      // Tasks that are not shared are passed over, so the count and the played changes cover just
      // the links that were really closed.
      if (!t.value("is_public", false)) continue;
      t["is_public"] = false;
      t["share_token"] = nullptr;
      updated(*board, t);
      ++n;
    }
    send_json(res, {{"ok", true}, {"disabled", n}});
  });

  // The schedule: read, replace, remove, pause and resume; the card shows
  // its summary.
  s.on("GET", std::string(kTaskId) + "/schedule",
       on_task([](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         // Having no schedule is a normal answer here, null and not 404; delete, pause and resume
         // do answer 404.
         auto it = b.schedules.find(text_of(t, "id"));
         send_json(res, {{"schedule", it == b.schedules.end() ? json(nullptr) : it->second}});
       }));
  s.on("PUT", std::string(kTaskId) + "/schedule",
       on_task([updated](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         std::string error;
         json rec = schedule_record(body, error);
         // Returns before anything is stored, so a refused body leaves the old schedule in place.
         if (rec.is_null()) return send_json(res, {{"error", error}}, 400);
         rec["summary"] = schedule_summary(rec);
         // The full record lives in the map, while the task carries the summary and the enabled
         // flag for its card. Each route that changes one must change the other.
         b.schedules[text_of(t, "id")] = rec;
         t["schedule"] = {{"summary", schedule_summary(rec)}, {"enabled", rec["enabled"]}};
         updated(b, t);
         send_json(res, {{"schedule", rec}});
       }));
  s.on("DELETE", std::string(kTaskId) + "/schedule",
       on_task([updated](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         // erase() returns how many entries it removed, so 0 means there was nothing to delete.
         if (!b.schedules.erase(text_of(t, "id"))) return send_json(res, {{"error", "no schedule"}}, 404);
         t["schedule"] = nullptr;
         updated(b, t);
         send_json(res, {{"ok", true}});
       }));
  for (const char* action : {"pause", "resume"}) {
    // Worked out at registration and captured by value, so each of the two routes keeps its own
    // setting.
    bool enabled = std::string(action) == "resume";
    s.on("POST", std::string(kTaskId) + "/schedule/" + action,
         on_task([updated, enabled](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
           auto it = b.schedules.find(text_of(t, "id"));
           if (it == b.schedules.end()) return send_json(res, {{"error", "no schedule"}}, 404);
           it->second["enabled"] = enabled;
           t["schedule"] = {{"summary", schedule_summary(it->second)}, {"enabled", enabled}};
           updated(b, t);
           send_json(res, {{"schedule", it->second}});
         }));
  }

  // Runs of a scheduled task; "run now" records one at once.
  s.on("GET", std::string(kTaskId) + "/runs",
       on_task([](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         auto it = b.runs.find(text_of(t, "id"));
         send_json(res, {{"runs", it == b.runs.end() ? json::array() : it->second}});
       }));
  s.on("POST", std::string(kTaskId) + "/runs/run-now",
       on_task([](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         // Only a record is added: the task does not start, and no change is played to the
         // streams. An executor other than the assistant is given as "agent", even when nobody is
         // assigned.
         json run = {{"id", b.new_item("run-")}, {"status", "dispatched"}, {"created_at", iso_time(Clock::now())},
                     {"executor", t.value("assignee_builtin", false) ? "builtin" : "agent"},
                     {"result_summary", "Started by hand"}, {"error", nullptr}};
         // operator[] creates a null entry on first use, and inserting by position into null would
         // throw, so it is made an array first. The comment and attachment routes do the same.
         json& list = b.runs[text_of(t, "id")];
         if (!list.is_array()) list = json::array();
         list.insert(list.begin(), run);
         send_json(res, {{"run", run}});
       }));

  // Comments: list, add (not empty), delete.
  s.on("GET", std::string(kTaskId) + "/comments",
       on_task([](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         auto it = b.comments.find(text_of(t, "id"));
         send_json(res, {{"comments", it == b.comments.end() ? json::array() : it->second}});
       }));
  s.on("POST", std::string(kTaskId) + "/comments",
       on_task([updated](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         std::string text = body.value("body", std::string());
         // Text made of spaces and line breaks alone is refused; accepted text is stored as sent,
         // without trimming.
         if (text.find_first_not_of(" \t\r\n") == std::string::npos)
           return send_json(res, {{"error", "a comment needs a body"}}, 400);
         json c = {{"id", b.new_item("cmt-")}, {"task_id", t["id"]}, {"body", text},
                   {"author_user_id", "user-1"}, {"created_at", iso_time(Clock::now())}};
         json& list = b.comments[text_of(t, "id")];
         if (!list.is_array()) list = json::array();
         list.push_back(c);
         // A comment is announced as an update of its task, as there is no separate change type
         // for it here.
         updated(b, t);
         send_json(res, {{"comment", c}});
       }));
  s.on("DELETE", std::string(kTaskId) + "/comments/[^/]+",
       on_task([updated](Board& b, json& t, const json&, const httplib::Request& req, httplib::Response& res) {
         json& list = b.comments[text_of(t, "id")];
         // remove_if does not report whether it found something, so the size before and after
         // tells. A task without comments has a null entry, for which the erase is skipped and the
         // answer is 404.
         auto before = list.is_array() ? list.size() : 0;
         if (list.is_array())
           list.erase(std::remove_if(list.begin(), list.end(), [&](const json& c) { return text_of(c, "id") == segment(req, 5); }),
                      list.end());
         if (!list.is_array() || list.size() == before) return send_json(res, {{"error", "comment not found"}}, 404);
         updated(b, t);
         send_json(res, {{"ok", true}});
       }));

  // Attachments refer to files in the file store, looked up there (without
  // holding the board) to learn their names.
  s.on("GET", std::string(kTaskId) + "/attachments",
       on_task([](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         auto it = b.attachments.find(text_of(t, "id"));
         send_json(res, {{"attachments", it == b.attachments.end() ? json::array() : it->second}});
       }));
  // Does not use on_task, since that would hold the board during the request to the file list,
  // which may last several seconds and would stop every other handler that needs the board.
  s.on("POST", std::string(kTaskId) + "/attachments", [board, svc, updated](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::string file_id = body.contains("fileId") && body["fileId"].is_string() ? body["fileId"].get<std::string>() : "";
    if (file_id.empty()) return send_json(res, {{"error", "fileId is required"}}, 400);
    json file;
    for (const auto& f : omni::list_from(*svc, req, "/desktop/vaultry/files", "files"))
      if (f.is_object() && text_of(f, "id") == file_id) file = f;
    if (file.is_null()) return send_json(res, {{"error", "File not found"}}, 404);
    std::lock_guard l(board->m);
    // Looked up after the file request, because the task may have been deleted in the meantime and
    // an earlier pointer would then be invalid.
    json* t = board->find(segment(req, 3));
    if (!t) return send_json(res, {{"error", "task not found"}}, 404);
    json& list = board->attachments[text_of(*t, "id")];
    if (!list.is_array()) list = json::array();
    // Attaching the same file twice returns the first attachment with a flag; nothing is added and
    // no change is played.
    for (const auto& a : list)
      if (text_of(a, "file_id") == file_id) return send_json(res, {{"attachment", a}, {"already_attached", true}});
    // Name, type and size are copied from the file list at this moment and are not refreshed
    // later.
    json a = {{"id", board->new_item("att-")}, {"file_id", file_id}, {"filename", file["filename"]},
              {"mime_type", file["mime_type"]}, {"file_size_formatted", file["file_size_formatted"]},
              {"source", body.value("source", std::string("picker"))}, {"available", true}};
    list.push_back(a);
    (*t)["attachment_count"] = list.size();
    updated(*board, *t);
    send_json(res, {{"attachment", a}});
  });
  s.on("DELETE", std::string(kTaskId) + "/attachments/[^/]+",
       on_task([updated](Board& b, json& t, const json&, const httplib::Request& req, httplib::Response& res) {
         json& list = b.attachments[text_of(t, "id")];
         auto before = list.is_array() ? list.size() : 0;
         if (list.is_array())
           list.erase(std::remove_if(list.begin(), list.end(), [&](const json& a) { return text_of(a, "id") == segment(req, 5); }),
                      list.end());
         if (!list.is_array() || list.size() == before) return send_json(res, {{"error", "attachment not found"}}, 404);
         // The card shows this number, so it is set from the list on each change rather than
         // counted up and down.
         t["attachment_count"] = list.size();
         updated(b, t);
         send_json(res, {{"ok", true}});
       }));

  // Clear: deletes what the body's filters (assignee, tags, q) select.
  s.on("POST", "/app/tasks/clear", [board](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    // Building a request lets clear use the same matches() as the list, so both select the same
    // tasks for the same filters. With no filter in the body every task matches and the whole
    // board is cleared.
    httplib::Request as_query;  // the board's filter reads query parameters
    for (const char* key : {"assigneeAgentId", "assigneeUserId", "tagMatch", "q"})
      if (body.contains(key) && body[key].is_string()) as_query.params.emplace(key, body[key].get<std::string>());
    // The body has a boolean here, while matches() looks for the text "1".
    if (body.value("unassigned", false)) as_query.params.emplace("unassigned", "1");
    std::string tags;
    for (const auto& tag : body.value("tags", json::array()))
      if (tag.is_string()) tags += (tags.empty() ? "" : ",") + tag.get<std::string>();
    if (!tags.empty()) as_query.params.emplace("tags", tags);
    std::lock_guard l(board->m);
    // The ids are collected before the erase, because afterwards the tasks are no longer there to
    // name in the played changes.
    std::vector<std::string> gone;
    for (const auto& t : board->tasks)
      if (matches(t, as_query)) gone.push_back(text_of(t, "id"));
    std::erase_if(board->tasks, [&](const json& t) { return matches(t, as_query); });
    for (const auto& id : gone) {
      board->forget(id);
      board->play({{"type", "task.deleted"}, {"taskId", id}});
    }
    send_json(res, {{"ok", true}, {"deleted", gone.size()}});
  });

  // Duplicate: a copy at the top of the same column, without its share,
  // schedule, comments or attachments.
  s.on("POST", std::string(kTaskId) + "/duplicate",
       on_task([](Board& b, json& t, const json&, const httplib::Request&, httplib::Response& res) {
         // The assignee and the pin are not copied either, so the copy starts unassigned and the
         // assistant does not begin work on it.
         json fields = {{"title", text_of(t, "title") + " (copy)"}, {"description", t["description"]},
                        {"status", t["status"]}, {"priority", t["priority"]}, {"tags", t["tags"]},
                        {"project", t["project"]}, {"repositories", t["repositories"]},
                        {"associated_tasks", t["associated_tasks"]}};
         json copy = b.make(fields);
         // Inserting moves the vector's elements, so t must not be used after this line. No
         // position was passed to make(), which is what puts the copy at the top of its column.
         b.tasks.insert(b.tasks.begin(), copy);
         b.play({{"type", "task.created"}, {"taskId", copy["id"]}});
         send_json(res, {{"task", copy}});
       }));

  // Export: CSV and JSON of the selected tasks; PDF and Excel as small fixed
  // files of the right kind.
  s.on("GET", "/app/tasks/export", [board](const httplib::Request& req, httplib::Response& res) {
    std::string format = req.has_param("format") ? req.get_param_value("format") : "";
    // The two fixed files are answered before the lock is taken, as they use nothing from the
    // board, and the filters have no effect on them.
    if (format == "pdf") return res.set_content("%PDF-1.4\n% tasks export\n%%EOF\n", "application/pdf");
    if (format == "xlsx")
      return res.set_content(std::string("PK\x03\x04", 4) + "tasks export",
                             "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // A missing format is empty text and is refused here as well.
    if (format != "csv" && format != "json") return send_json(res, {{"ok", false}, {"error", "unsupported format"}}, 400);
    std::lock_guard l(board->m);
    auto selected = export_selection(*board, req);
    if (format == "csv") return res.set_content(export_csv(selected), "text/csv");
    send_json(res, {{"tasks", selected}});
  });

  // The description helpers answer plainly, so the editor's buttons work.
  s.on("POST", "/app/tasks/improve-description", [](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::string text = body.value("description", std::string());
    // A fixed sentence is added to the text, so the same input gives the same answer.
    send_json(res, {{"improved", text.empty() ? "Describe what done looks like." : text + "\n\nDone when: the result is checked."}});
  });
  s.on("POST", "/app/tasks/suggest-tags", [board](const httplib::Request& req, httplib::Response& res) {
    // Suggests tags already on the board whose name occurs somewhere in the title or description,
    // ignoring case: "Fix a bug in the docs" gives bug and docs. Parts of words count too, so
    // "debugging" also brings up bug.
    std::string text = lower(parse_body(req).value("title", std::string()) + " " + parse_body(req).value("description", std::string()));
    std::lock_guard l(board->m);
    json out = json::array();
    for (const auto& u : tag_usage(*board))
      if (text.find(lower(text_of(u, "tag"))) != std::string::npos) out.push_back(u["tag"]);
    send_json(res, {{"suggestions", out}});
  });
  s.on("POST", "/app/tasks/test-run", [](const httplib::Request& req, httplib::Response& res) {
    // Nothing is run or stored; the title is just placed in a fixed reply.
    std::string title = parse_body(req).value("title", std::string());
    if (title.empty()) return send_json(res, {{"error", "a title is required"}}, 400);
    send_json(res, {{"reply", "A test run of **" + title + "** would start by reading the task."}});
  });
}

// A new board is made and seeded on each call, so services do not share tasks. The handlers hold
// it by shared_ptr and keep it alive after this function returns.
const RouteRegistrar tasks("tasks", [](FakeService& s) {
  auto board = std::make_shared<Board>();
  seed(*board);

  s.on("GET", "/app/tasks", [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    // Comes before the filters, so the list shows current states and columns even when no stream
    // is open to move the clock.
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
    // The manual order goes by position, so being at the front matters for ties in sorting. The
    // reply uses the local copy, which the insertion does not affect.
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
      // The action sees the task as it stands now: reading one whose warm-up has ended answers
      // "running". This step is played as a change of its own, ahead of whatever the action plays.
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
         // Fields that are not in the body keep their values, so a PUT may carry a single field.
         b.apply(t, body);
         changed(b, t, "task.updated");
         send_json(res, {{"task", t}});
       }));
  s.on("DELETE", kTaskId, [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    std::string id = task_id_in(req.path);
    // Comparing the sizes tells whether the id was there, so forget() and the change follow a real
    // deletion alone.
    auto before = board->tasks.size();
    std::erase_if(board->tasks, [&](const json& t) { return text_of(t, "id") == id; });
    if (board->tasks.size() == before) return send_json(res, {{"error", "task not found"}}, 404);
    board->forget(id);
    board->play({{"type", "task.deleted"}, {"taskId", id}});
    send_json(res, {{"ok", true}});
  });
  s.on("POST", std::string(kTaskId) + "/move",
       with_task([changed](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         std::string status = body.value("status", std::string());
         if (rank(kStatuses, status) < 0) return send_json(res, {{"error", "unknown status"}}, 400);
         // Within the same column the position stays as it is, though the task is still touched
         // and a move is played.
         if (status != text_of(t, "status")) {
           // Must come before the new status is set. Otherwise the task would already count in the
           // target column, and its old position could be taken for that column's top.
           t["position"] = b.top_position(status);
           t["status"] = status;
         }
         changed(b, t, "task.moved");
         send_json(res, {{"task", t}});
       }));
  s.on("POST", std::string(kTaskId) + "/reorder",
       with_task([changed](Board& b, json& t, const json& body, const httplib::Request&, httplib::Response& res) {
         // Fractions are allowed and the other cards are not renumbered, so a card can go between
         // 1000 and 1001 as 1000.5.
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
         // iso_time drops the fraction of a second, so the stored time is not later than the clock
         // read on the next line, and a warming task becomes running in this same request. In
         // another state the time is stored but this does not start a new run.
         t["builtin_activate_at"] = iso_time(Clock::now());
         b.advance(t, Clock::now());
         changed(b, t, "task.updated");
         send_json(res, {{"task", t}});
       }));
  s.on("GET", std::string(kTaskId) + "/activity",
       with_task([](Board&, json& t, const json&, const httplib::Request& req, httplib::Response& res) {
         // Asking for a particular run shows the full transcript as finished, whatever the task is
         // doing now.
         bool running = text_of(t, "builtin_run_state") == "running" && !req.has_param("runId");
         std::size_t shown = kTranscript.size();
         if (running) {
           auto elapsed = Clock::now() - parse_iso(text_of(t, "builtin_started_at"));
           // One entry at the start and one more every three seconds: after 7 seconds 7 / 3 + 1 =
           // 3 entries. The system clock can be set back, so a negative count is raised to 0
           // before the cast, which would otherwise make it huge.
           auto steps = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() / kActivityStepSeconds + 1;
           shown = std::min<std::size_t>(kTranscript.size(), static_cast<std::size_t>(std::max<long long>(steps, 0)));
         }
         json entries(kTranscript.begin(), kTranscript.begin() + static_cast<std::ptrdiff_t>(shown));
         // A task without a chosen model holds null here, so the reply names a default one. The
         // cost grows with the entries shown: three of them give 3600.
         json model = t.value("builtin_model", json());
         send_json(res, {{"activity", entries},
                         {"running", running},
                         {"model", model.is_string() ? model : json("openai/gpt-4.1-mini")},
                         {"cost_micros", 1200 * static_cast<long long>(shown)}});
       }));

  add_editor_routes(s, board);

  // Does not move the assistant's clock, so it shows the states as last stored, in the vector's
  // order and without filters.
  s.on("GET", "/__fake/tasks", [board](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(board->m);
    send_json(res, {{"tasks", board->tasks}});
  });
  s.on("POST", "/__fake/tasks", create);
  s.on("POST", "/__fake/tasks/reset", [board](const httplib::Request& req, httplib::Response& res) {
    json body = parse_body(req);
    std::lock_guard l(board->m);
    board->tasks.clear();
    // Ids continue from the counter unless the fields bring their own. make() puts each task above
    // the earlier ones in its column, so a test that needs the listed order should send positions.
    // Entries that are not objects are skipped.
    for (const auto& fields : body.value("tasks", json::array()))
      if (fields.is_object()) board->tasks.push_back(board->make(fields));
    send_json(res, {{"tasks", board->tasks}});
  });
  s.on("POST", "/__fake/tasks/([^/]+)/comments", [board](const httplib::Request& req, httplib::Response& res) {
    json fields = parse_body(req);
    std::lock_guard l(board->m);
    json* t = board->find(segment(req, 3));
    if (!t) return send_json(res, {{"error", "task not found"}}, 404);
    json c = {{"id", board->new_item("cmt-")}, {"task_id", (*t)["id"]}, {"body", ""}, {"created_at", iso_time(Clock::now())}};
    // The given fields go over the defaults, the id and time included. No author is filled in, so
    // the caller has to name one.
    c.update(fields);
    json& list = board->comments[text_of(*t, "id")];
    if (!list.is_array()) list = json::array();
    list.push_back(c);
    board->touch(*t);
    board->play({{"type", "task.updated"}, {"taskId", (*t)["id"]}});
    send_json(res, {{"comment", c}});
  });
  s.on("POST", "/__fake/tasks/change", [board](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(board->m);
    // No task is altered, so a test can send a change for a task the board does not have; a body
    // that is not an object is played as {}.
    board->play(parse_body(req));
    send_json(res, {{"ok", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
