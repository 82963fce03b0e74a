// Runbooks in the program-mode stand-in: an in-memory store of runbooks
// with their steps, triggers and runs. A run plays one step per second
// (worked out from its start time whenever it is read), each step leaving
// a Markdown summary; Stop ends it. Enough for the Runbooks panel to list,
// open, edit, play and stop runbooks against it.
//   POST /__fake/runbooks/step-ms {"ms": N}   how long a step takes
#include <nlohmann/json.hpp>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <algorithm>
#include <optional>
#include <vector>

#include "fake_service/fake_service.h"
#include "fake_service/omni_store.h"

namespace corvane::fake {
namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Keeps runbooks, their steps, triggers and runs in one Store and registers the routes that work
// on it. Most handlers go through with, which holds the lock for the whole request, and then find,
// which turns the path's id into a Runbook or answers 404. No thread or timer moves a run along:
// play records a start time and a copy of the steps, stop records how far it got, and run_view
// derives status, progress and cost from these. summary_of and detail_of build the list and detail
// answers on top of that.
struct Run {
  std::string id;
  std::string public_id;
  std::string trigger_source = "manual";
  // Wall-clock text for showing; elapsed time comes from started, whose steady clock doesn't jump
  // when the system time is changed.
  std::string created_at;
  Clock::time_point started;
  // A copy, so editing or reordering the runbook later changes neither the length nor the records
  // of this run.
  json steps;  // the runbook's steps when the run started
  // Empty while the run was not stopped. Once set, it is the most steps run_view will ever count
  // as done, however much time passes.
  std::optional<std::size_t> stopped_at;  // steps done when stopped
};

struct Runbook {
  json summary;  // id, name, description, color, project, success_condition
  json steps = json::array();
  // These defaults also fix the shape: triggers_summary and the triggers routes index "schedule"
  // and "webhook" without checking that they exist.
  json triggers = {{"schedule", {{"enabled", false}, {"kind", "daily"}, {"days_of_week", json::array()},
                                 {"at_hour", 9}, {"at_minute", 0}, {"timezone", "America/Chicago"}}},
                   {"webhook", {{"enabled", false}, {"url", ""}, {"auth", "none"}, {"secret", ""}}},
                   {"postback_url", ""}};
  std::vector<Run> runs;  // newest first
};

// runbooks and order must change together: the list route walks order, newest first, and calls
// at() on the map, which throws for an id that is no longer there.
struct Store {
  std::mutex mutex;
  std::map<std::string, Runbook> runbooks;
  std::vector<std::string> order;
  // One counter for runbook, step and run ids and for webhook secrets, so the numbers are unique
  // but have gaps within a kind.
  int next = 1;
  int step_ms = 1000;
};

// The run as it stands now: status, current step and the step records.
json run_view(const Run& run, int step_ms, json* records_out) {
  const std::size_t total = run.steps.size();
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - run.started).count();
  // Whole steps elapsed. With three steps of 1000 ms, 2500 ms gives 2 done and a running third;
  // from 3000 ms on all 3 are done. A step time of zero or less finishes the run at once, which
  // also avoids dividing by zero.
  std::size_t done = step_ms > 0 ? static_cast<std::size_t>(elapsed / step_ms) : total;
  if (done > total) done = total;
  std::string status = "running";
  if (run.stopped_at) {
    // Time goes on after a stop, so the count is capped at the value saved then; otherwise a
    // stopped run would go on gaining finished steps.
    done = std::min(done, *run.stopped_at);
    status = "stopped";
  } else if (done >= total) {
    // A run without steps lands here at once, as 0 of 0 are done.
    status = "succeeded";
  }
  json records = json::array();
  for (std::size_t i = 0; i < total; ++i) {
    const json& step = run.steps[i];
    // A running run shows its finished steps and the current one; a stopped run lists all of them.
    // With three steps and one done, that is succeeded, running against succeeded, skipped,
    // skipped.
    if (status == "running" && i > done) break;  // not reached yet
    std::string step_status = i < done ? "succeeded" : (status == "running" ? "running" : "skipped");
    // Record ids count from 1, so the first step of run4 is "run4-1". Only succeeded steps carry a
    // cost and a result text; a step with an empty builtin_model shows the default model name.
    json rec = {{"id", run.id + "-" + std::to_string(i + 1)}, {"status", step_status},
                {"task_title", step.value("title", "Task")}, {"task_id", step.value("task_id", "")},
                {"model", step.value("builtin_model", "").empty() ? "openai/gpt-5" : step.value("builtin_model", "")},
                {"cost_micros", step_status == "succeeded" ? 4500 : 0}, {"error", nullptr},
                {"result_summary", step_status == "succeeded"
                                       ? "**Done:** " + step.value("title", std::string("Task")) +
                                             " — see [the report](https://example.com/report/" + std::to_string(i + 1) + ")"
                                       : ""}};
    records.push_back(rec);
  }
  // Callers that need only the run itself pass null.
  if (records_out) *records_out = records;
  // The cost is 4500 for each finished step, so two make 9000. The index is held to the last step
  // once all are done, and is 0 for an empty run, where total - 1 would wrap around to a huge
  // unsigned number.
  return {{"id", run.id},
          {"public_id", run.public_id},
          {"status", status},
          {"trigger_source", run.trigger_source},
          {"created_at", run.created_at},
          {"cost_micros", static_cast<long long>(std::min(done, total)) * 4500},
          {"current_step_index", std::min(done, total ? total - 1 : 0)},
          {"total_steps", total},
          {"error", nullptr}};
}

json triggers_summary(const Runbook& rb) {
  const json& sc = rb.triggers["schedule"];
  // A schedule counts as configured when it is on or has a summary text, which the triggers PUT
  // writes. A switched-off one is thus still shown, as "Daily at 9:00 AM · Paused", while a new
  // runbook gets null.
  bool configured = sc.value("enabled", false) || !sc.value("summary", std::string()).empty();
  json t = {{"webhook", rb.triggers["webhook"].value("enabled", false)},
            {"postback", !rb.triggers.value("postback_url", std::string()).empty()},
            {"schedule_configured", configured},
            {"schedule_enabled", sc.value("enabled", false)},
            {"inbox_addresses", json::array()}};
  if (configured) {
    std::string text = sc.value("summary", std::string("Scheduled"));
    t["schedule"] = sc.value("enabled", false) ? text : text + " · Paused";
  } else {
    t["schedule"] = nullptr;
  }
  return t;
}

// Adds the derived fields to a copy, so counts and trigger texts are worked out afresh and never
// stored in the runbook. last_run_at relies on the newest run being first.
json summary_of(const Runbook& rb, int step_ms) {
  json s = rb.summary;
  s["step_count"] = rb.steps.size();
  s["run_count"] = rb.runs.size();
  s["last_run_at"] = rb.runs.empty() ? json(nullptr) : json(rb.runs.front().created_at);
  s["triggers"] = triggers_summary(rb);
  return s;
}

json detail_of(const Runbook& rb, int step_ms) {
  json runs = json::array();
  std::size_t succeeded = 0;
  for (const Run& r : rb.runs) {
    json v = run_view(r, step_ms, nullptr);
    if (v["status"] == "succeeded") ++succeeded;
    runs.push_back(v);
  }
  // The rate is a whole percent, rounded down: 2 of 3 gives 66. Running and stopped runs count in
  // the total, so they lower it. With no runs it is null, which also avoids dividing by zero.
  json stats = {{"total", rb.runs.size()},
                {"success_rate", rb.runs.empty() ? json(nullptr) : json(static_cast<int>(100 * succeeded / rb.runs.size()))}};
  json head = summary_of(rb, step_ms);
  return {{"runbook", head}, {"steps", rb.steps}, {"runs", runs}, {"stats", stats}};
}

// Path segment `i` of /app/runbooks/{3}/.../{5}, percent-decoded.
std::string segment(const httplib::Request& req, std::size_t i) {
  // The path starts with a slash, so part 0 is empty: /app/runbooks/rb1/tasks/st2 has rb1 at 3 and
  // st2 at 5. An index past the end gives "".
  std::vector<std::string> parts;
  std::string part;
  for (char c : req.path) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);
  return i < parts.size() ? httplib::detail::decode_url(parts[i], false) : "";
}

void answer(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  // With the replace handler, invalid UTF-8 in stored text is swapped for a replacement character;
  // the default handler would throw while writing the answer.
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// Parsing runs with exceptions off. Broken JSON, an empty body, arrays and plain values all become
// {}, so callers can use contains() and value() without checking the type first.
json body_of(const httplib::Request& req) {
  json b = json::parse(req.body, nullptr, false);
  return b.is_object() ? b : json::object();
}

// A value of another type counts as absent. json::value() would throw there when asked for a
// string.
std::string text_or(const json& b, const char* key, const std::string& fallback = "") {
  auto it = b.find(key);
  return it != b.end() && it->is_string() ? it->get<std::string>() : fallback;
}

const RouteRegistrar runbooks("runbooks", [](FakeService& s) {
  auto store = std::make_shared<Store>();
  // The mutex is not recursive, so fn must not lock it again. Handlers whose work should happen
  // outside the lock take it themselves, as adding a step does.
  auto with = [store](auto fn) {
    return [store, fn](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard l(store->mutex);
      fn(*store, req, res);
    };
  };
  // Call it with the lock held. A null return means the 404 has already been written and the
  // caller should just return. The pointer stays good until that runbook is erased, since map
  // entries don't move.
  auto find = [](Store& st, const httplib::Request& req, httplib::Response& res) -> Runbook* {
    auto it = st.runbooks.find(segment(req, 3));
    if (it == st.runbooks.end()) {
      answer(res, {{"error", "Runbook not found"}}, 404);
      return nullptr;
    }
    return &it->second;
  };

  s.on("POST", "/__fake/runbooks/step-ms", with([](Store& st, const httplib::Request& req, httplib::Response& res) {
         // Applies to existing runs as well, because run_view divides their elapsed time by the
         // current value. Without "ms" it goes back to 1000.
         st.step_ms = body_of(req).value("ms", 1000);
         answer(res, {{"ok", true}});
       }));

  s.on("GET", "/app/runbooks", with([](Store& st, const httplib::Request&, httplib::Response& res) {
         json list = json::array();
         for (const auto& id : st.order) list.push_back(summary_of(st.runbooks.at(id), st.step_ms));
         answer(res, {{"runbooks", list}, {"runbookTemplates", false}, {"runbookWizard", false}});
       }));

  // Shared by create and update: a text that is missing or not a string keeps its old value, or
  // the default on a new runbook. summary must already be an object, as value() throws on null;
  // create therefore sets the id first. An explicit null color clears it.
  auto fill = [](Runbook& rb, const json& b) {
    rb.summary["name"] = text_or(b, "name", rb.summary.value("name", "Untitled"));
    rb.summary["description"] = text_or(b, "description", rb.summary.value("description", ""));
    rb.summary["success_condition"] = text_or(b, "successCondition", rb.summary.value("success_condition", ""));
    rb.summary["color"] = b.contains("color") ? b["color"] : rb.summary.value("color", json(nullptr));
    rb.summary["project"] = nullptr;
  };
  s.on("POST", "/app/runbooks", with([fill](Store& st, const httplib::Request& req, httplib::Response& res) {
         std::string id = "rb" + std::to_string(st.next++);
         Runbook rb;
         rb.summary = {{"id", id}};
         fill(rb, body_of(req));
         st.runbooks[id] = rb;
         st.order.insert(st.order.begin(), id);
         answer(res, {{"runbook", summary_of(st.runbooks[id], st.step_ms)}});
       }));
  s.on("GET", "/app/runbooks/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) answer(res, detail_of(*rb, st.step_ms));
       }));
  s.on("PUT", "/app/runbooks/([^/]+)", with([find, fill](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) {
           fill(*rb, body_of(req));
           answer(res, detail_of(*rb, st.step_ms));
         }
       }));
  s.on("DELETE", "/app/runbooks/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         // The pointer from find serves only as an existence check, because the erase below would
         // leave it dangling. The runs go with the runbook.
         if (find(st, req, res)) {
           std::string id = segment(req, 3);
           st.runbooks.erase(id);
           st.order.erase(std::remove(st.order.begin(), st.order.end(), id), st.order.end());
           answer(res, {{"ok", true}});
         }
       }));

  // Steps.
  // A step made from a task carries that task's title and status, as the
  // stand-in's task board has them (read before the store is locked).
  s.on("POST", "/app/runbooks/([^/]+)/tasks", [&s, store, find](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // A taskId that isn't a string is turned into its JSON text, so 12 becomes "12"; without one
    // it is "".
    std::string task = b.contains("taskId") ? (b["taskId"].is_string() ? b["taskId"].get<std::string>() : b["taskId"].dump()) : "";
    json found = json::object();
    for (const auto& t : omni::list_from(s, req, "/app/tasks", "tasks"))
      if (t.is_object() && t.value("id", json()) == task) found = t;
    // Taken only now, so the lock isn't held during list_from.
    std::lock_guard l(store->mutex);
    if (Runbook* rb = find(*store, req, res)) {
      // The title comes from the body, else from the task found, else it is "Task 12". The step
      // gets an id of its own, so one task can be added several times.
      rb->steps.push_back({{"id", "st" + std::to_string(store->next++)}, {"task_id", task},
                           {"title", text_or(b, "title", text_or(found, "title", "Task " + task))},
                           {"status", text_or(found, "status", "todo")},
                           {"builtin_model", ""}, {"must_complete", false}});
      answer(res, {{"steps", rb->steps}});
    }
  });
  s.on("DELETE", "/app/runbooks/([^/]+)/tasks/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) {
           json kept = json::array();
           // Here the last path segment is a task id, and each step made from that task goes. If
           // none matches, the unchanged list is answered, not a 404.
           for (auto& step : rb->steps)
             if (step.value("task_id", "") != segment(req, 5)) kept.push_back(step);
           rb->steps = kept;
           answer(res, {{"steps", rb->steps}});
         }
       }));
  s.on("PUT", "/app/runbooks/([^/]+)/tasks/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) {
           json b = body_of(req);
           for (auto& step : rb->steps) {
             // Unlike in the DELETE above, the last segment is the step's own id, so one of two
             // steps made from the same task can be changed alone.
             if (step.value("id", "") != segment(req, 5)) continue;
             // Anything but a boolean stores false. Likewise a builtinModel that isn't a string
             // becomes "", which run_view shows as the default model.
             if (b.contains("mustComplete")) step["must_complete"] = b["mustComplete"].is_boolean() && b["mustComplete"].get<bool>();
             if (b.contains("builtinModel")) step["builtin_model"] = text_or(b, "builtinModel");
           }
           answer(res, {{"steps", rb->steps}});
         }
       }));
  s.on("POST", "/app/runbooks/([^/]+)/reorder", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) {
           json order = body_of(req).value("order", json::array());
           json sorted = json::array();
           // Puts the named steps first in the order asked for; ids that match no step are
           // ignored.
           for (const auto& id : order)
             for (const auto& step : rb->steps)
               if (step["id"] == id) sorted.push_back(step);
           // Steps the request left out follow in their old order, so a partial list loses none:
           // [a, b, c] with order [c, a] gives [c, a, b].
           for (const auto& step : rb->steps)
             if (std::find(order.begin(), order.end(), step["id"]) == order.end()) sorted.push_back(step);
           rb->steps = sorted;
           answer(res, {{"steps", rb->steps}});
         }
       }));

  // Triggers.
  s.on("GET", "/app/runbooks/([^/]+)/triggers", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) answer(res, {{"triggers", rb->triggers}});
       }));
  s.on("PUT", "/app/runbooks/([^/]+)/triggers", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         Runbook* rb = find(st, req, res);
         if (!rb) return;
         json b = body_of(req);
         json& sc = rb->triggers["schedule"];
         // A partial update: keys not in the body leave the stored values alone. flag skips
         // anything that isn't a boolean, while copy stores whatever it is given.
         auto flag = [&](const char* key, json& into, const char* field) {
           if (b.contains(key) && b[key].is_boolean()) into[field] = b[key].get<bool>();
         };
         auto copy = [&](const char* key, json& into, const char* field) {
           if (b.contains(key)) into[field] = b[key];
         };
         flag("scheduleEnabled", sc, "enabled");
         copy("scheduleKind", sc, "kind");
         copy("atHour", sc, "at_hour");
         copy("atMinute", sc, "at_minute");
         copy("timezone", sc, "timezone");
         copy("daysOfWeek", sc, "days_of_week");
         // The text is rebuilt only when a field it shows is sent, and from the stored schedule,
         // so it also uses values saved earlier. Switching the schedule on or off, or changing the
         // timezone, leaves it as it was.
         if (b.contains("scheduleKind") || b.contains("atHour") || b.contains("atMinute") || b.contains("daysOfWeek")) {
           static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
           int hour = sc.value("at_hour", 9), minute = sc.value("at_minute", 0);
           char when[24];
           // Turns 24 hours into 12: 0 gives 12 AM, 12 gives 12 PM, and 13 with minute 5 gives
           // "1:05 PM".
           std::snprintf(when, sizeof when, "%d:%02d %s", hour % 12 == 0 ? 12 : hour % 12, minute, hour < 12 ? "AM" : "PM");
           std::string kind = sc.value("kind", std::string("daily"));
           std::string text;
           // The hour plays no part in an hourly schedule; minute 5 reads "Hourly at :05".
           if (kind == "hourly") {
             char at[8];
             std::snprintf(at, sizeof at, ":%02d", minute);
             text = std::string("Hourly at ") + at;
           } else if (kind == "weekly") {
             // Days are numbered from 0 for Sunday, and entries that aren't integers from 0 to 6
             // are left out. [1, 3] at nine reads "Weekly on Mon, Wed at 9:00 AM", in the order
             // given.
             std::string days;
             for (const auto& d : sc.value("days_of_week", json::array()))
               if (d.is_number_integer() && d.get<int>() >= 0 && d.get<int>() < 7) days += (days.empty() ? "" : ", ") + std::string(kDays[d.get<int>()]);
             text = "Weekly on " + (days.empty() ? std::string("no days") : days) + " at " + when;
           } else {
             text = std::string("Daily at ") + when;
           }
           sc["summary"] = text;
         }
         flag("webhookEnabled", rb->triggers["webhook"], "enabled");
         copy("webhookAuth", rb->triggers["webhook"], "auth");
         // Has to come after the enabled flag is stored. The address and secret are made the first
         // time the webhook is on without an address, so switching it off and on again keeps both.
         if (rb->triggers["webhook"].value("enabled", false) && rb->triggers["webhook"].value("url", std::string()).empty()) {
           rb->triggers["webhook"]["url"] = "http://127.0.0.1/hooks/runbooks/" + rb->summary.value("id", std::string());
           rb->triggers["webhook"]["secret"] = "whsec_" + std::to_string(st.next++ * 7919);
         }
         copy("postbackUrl", rb->triggers, "postback_url");
         answer(res, {{"ok", true}});
       }));
  s.on("POST", "/app/runbooks/([^/]+)/triggers/regenerate-secret", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Runbook* rb = find(st, req, res)) {
           // Replaces the secret alone; the address stays. The counter moves on each time, so the
           // number differs from the last: 5 gives 39595, 6 gives 47514.
           rb->triggers["webhook"]["secret"] = "whsec_" + std::to_string(st.next++ * 7919);
           answer(res, {{"triggers", rb->triggers}});
         }
       }));

  // Runs.
  s.on("POST", "/app/runbooks/([^/]+)/play", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         Runbook* rb = find(st, req, res);
         if (!rb) return;
         // Looking at the newest run is enough to decide, as it is the one a second play would
         // overlap. The 409 names that run, so the client can open it.
         if (!rb->runs.empty() && run_view(rb->runs.front(), st.step_ms, nullptr)["status"] == "running") {
           answer(res, {{"error", "Runbook is already running"}, {"runId", rb->runs.front().id}}, 409);
           return;
         }
         Run run;
         run.id = "run" + std::to_string(st.next++);
         // next was already raised by the line above, so with the counter at 4 the run is "run4"
         // and its public id "RB-1005".
         run.public_id = "RB-" + std::to_string(1000 + st.next);
         run.created_at = now_iso();
         run.started = Clock::now();
         run.steps = rb->steps;
         // Inserted in front because this route, stop and summary_of all take front() as the
         // latest run.
         rb->runs.insert(rb->runs.begin(), run);
         answer(res, {{"runId", run.id}});
       }));
  s.on("POST", "/app/runbooks/([^/]+)/stop", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         Runbook* rb = find(st, req, res);
         if (!rb) return;
         if (!rb->runs.empty()) {
           Run& run = rb->runs.front();
           json v = run_view(run, st.step_ms, nullptr);
           // While a run is going, its current index equals the number of finished steps. Stopped
           // 1500 ms into 1000 ms steps it saves 1: the first step stays succeeded and the rest
           // become skipped. A run that has ended is left alone, and the answer is ok either way.
           if (v["status"] == "running") run.stopped_at = v["current_step_index"].get<std::size_t>();
         }
         answer(res, {{"ok", true}});
       }));
  s.on("GET", "/app/runbooks/([^/]+)/runs", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         Runbook* rb = find(st, req, res);
         if (!rb) return;
         // Ten runs from the newest unless told otherwise; offset 10 with limit 10 gives indexes
         // 10 to 19, and an offset past the end gives an empty list. std::stoul throws on text
         // that doesn't start with a number.
         std::size_t limit = req.has_param("limit") ? std::stoul(req.get_param_value("limit")) : 10;
         std::size_t offset = req.has_param("offset") ? std::stoul(req.get_param_value("offset")) : 0;
         json runs = json::array();
         for (std::size_t i = offset; i < rb->runs.size() && i < offset + limit; ++i)
           runs.push_back(run_view(rb->runs[i], st.step_ms, nullptr));
         answer(res, {{"runs", runs}});
       }));
  s.on("GET", "/app/runbooks/([^/]+)/runs/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         Runbook* rb = find(st, req, res);
         if (!rb) return;
         for (const Run& run : rb->runs) {
           // Matches the internal id, not public_id, and only among this runbook's runs, so the id
           // of another runbook's run ends in the 404 below.
           if (run.id != segment(req, 5)) continue;
           json records;
           json v = run_view(run, st.step_ms, &records);
           answer(res, {{"run", v}, {"steps", records}});
           return;
         }
         answer(res, {{"error", "Run not found"}}, 404);
       }));
});

}  // namespace
}  // namespace corvane::fake
