// E-mail inboxes in the program-mode stand-in: inboxes with keys, filter
// rules and an activity log, in memory. An e-mail can be delivered to an
// inbox through a control route; the filters decide whether it is kept.
//   POST /__fake/mailboxes/{id}/receive {"from", "subject", "text"}
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using json = nlohmann::json;

// `filters` is in order of evaluation: decide walks it from the front. The "position" inside each
// rule only mirrors its index for clients, so code that reorders or removes rules has to renumber
// them.
struct Inbox {
  json record;  // id, email_address, api_key, message_count, created_at, filter_mode, runbook
  std::vector<json> filters;
  std::vector<json> events;  // newest first
};

// `order` keeps the ids as created, because the map sorts them as text and would put "mb10" before
// "mb2". Each id must be in both or neither. `next` is shared by inbox ids, rule ids and key
// numbers, so ids of one kind can have gaps.
struct Store {
  std::mutex mutex;
  std::map<std::string, Inbox> inboxes;
  std::vector<std::string> order;
  int next = 1;
};

// Splits the raw path before decoding, so an encoded slash can't shift the count. The leading
// slash makes part 0 empty: in "/app/mailboxes/mb1/filters/f2", part 3 is "mb1" and part 5 is
// "f2". The receive route also has its id at 3. An index past the end gives an empty string.
std::string segment(const httplib::Request& req, std::size_t i) {
  std::vector<std::string> parts(1);
  for (char c : req.path) {
    if (c == '/') parts.emplace_back();
    else parts.back() += c;
  }
  return i < parts.size() ? httplib::detail::decode_url(parts[i], false) : "";
}

void answer(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

json body_of(const httplib::Request& req) {
  json b = json::parse(req.body, nullptr, false);
  return b.is_object() ? b : json::object();
}

// A missing key and a value that isn't a string both read as empty, so callers need no type checks
// of their own.
std::string text(const json& b, const char* key) {
  auto it = b.find(key);
  return it != b.end() && it->is_string() ? it->get<std::string>() : "";
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes;
  // hence the unsigned char parameter.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The count is worked out on a copy at each listing, so no route that changes the rules has to
// keep a stored number up to date.
json view(const Inbox& in) {
  json r = in.record;
  r["filter_count"] = in.filters.size();
  return r;
}

// Whether the filters keep a message, and why.
std::pair<bool, std::string> decide(const Inbox& in, const std::string& from, const std::string& subject,
                                    const std::string& body) {
  std::string mode = in.record.value("filter_mode", "all");
  // In this mode the rules aren't consulted, though they stay stored for when the mode changes.
  if (mode == "all") return {true, "Kept: this inbox keeps every email"};
  for (std::size_t i = 0; i < in.filters.size(); ++i) {
    const json& f = in.filters[i];
    if (!f.value("enabled", true)) continue;
    std::string field = f.value("field", "subject_or_body");
    std::string needle = lower(f.value("value", ""));
    // An unknown field name is treated like subject_or_body. The newline keeps the end of the
    // subject and the start of the body from joining into a word that is in neither.
    std::string hay = field == "subject" ? subject : field == "body" ? body : field == "from" ? from : subject + "\n" + body;
    // A rule with no text is skipped; find would otherwise report a match at 0 for every message.
    if (needle.empty() || lower(hay).find(needle) == std::string::npos) continue;
    // The first enabled rule that matches decides by its own action, and later ones aren't looked
    // at. The mode counts again only when none matched.
    bool keep = f.value("action", "allow") == "allow";
    // The number is the rule's place in the full list, disabled rules included: if the first is
    // disabled and the second matches, the reason says "rule 2".
    return {keep, std::string(keep ? "Kept" : "Ignored") + " by rule " + std::to_string(i + 1)};
  }
  if (mode == "only_matching") return {false, "Ignored: no rule matched"};
  return {true, "Kept: no rule matched"};
}

const RouteRegistrar mailboxes("mailboxes", [](FakeService& s) {
  auto store = std::make_shared<Store>();
  // Wraps a handler so that it runs with the store locked from start to finish. The mutex isn't
  // recursive, so a wrapped handler must not lock it again. The copied shared_ptr keeps the store
  // alive as long as the routes.
  auto with = [store](auto fn) {
    return [store, fn](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard l(store->mutex);
      fn(*store, req, res);
    };
  };
  // On an unknown id this has already written the 404, so callers simply do nothing when they get
  // nullptr. The pointer is good while the lock is held and the inbox isn't erased.
  auto find = [](Store& st, const httplib::Request& req, httplib::Response& res) -> Inbox* {
    auto it = st.inboxes.find(segment(req, 3));
    if (it == st.inboxes.end()) {
      answer(res, {{"error", "Inbox not found"}}, 404);
      return nullptr;
    }
    return &it->second;
  };

  s.on("GET", "/app/mailboxes", with([](Store& st, const httplib::Request&, httplib::Response& res) {
         json list = json::array();
         for (const auto& id : st.order) list.push_back(view(st.inboxes.at(id)));
         answer(res, list);
       }));
  s.on("POST", "/app/mailboxes", with([](Store& st, const httplib::Request& req, httplib::Response& res) {
         // Lowercasing comes before the character check and the search for duplicates, so
         // "Sales.Team" is accepted as "sales.team" and clashes with an existing inbox of that
         // name.
         std::string local = lower(text(body_of(req), "localPart"));
         if (local.empty() || local.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789._-") != std::string::npos) {
           answer(res, {{"error", "Use letters, digits, dots, dashes or underscores"}}, 400);
           return;
         }
         std::string address = local + "@mail.brindlefox.com";
         // The map is keyed by id, so finding a taken address means looking at every inbox.
         for (const auto& [id, in] : st.inboxes)
           if (in.record["email_address"] == address) {
             answer(res, {{"error", "That address is taken"}}, 409);
             return;
           }
         std::string id = "mb" + std::to_string(st.next++);
         Inbox in;
         in.record = {{"id", id}, {"email_address", address}, {"api_key", "mbx_" + std::to_string(st.next * 104729) + "_k3y5ecr3tv4lu3x"},
                      {"message_count", 0}, {"created_at", now_iso()}, {"filter_mode", "all"}, {"runbook", nullptr}};
         st.inboxes[id] = in;
         st.order.push_back(id);
         answer(res, {{"id", id}, {"email_address", address}, {"api_key", in.record["api_key"]}});
       }));
  s.on("PUT", "/app/mailboxes/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           json b = body_of(req);
           // A missing or null runbookId detaches the runbook. Otherwise a name is made from the
           // id: "rb1" gives "Runbook rb1", and the number 7, written out by dump, gives "Runbook
           // 7".
           in->record["runbook"] = b.contains("runbookId") && !b["runbookId"].is_null()
                                       ? json{{"id", b["runbookId"]}, {"name", "Runbook " + (b["runbookId"].is_string() ? b["runbookId"].get<std::string>() : b["runbookId"].dump())}}
                                       : json(nullptr);
           answer(res, {{"ok", true}});
         }
       }));
  s.on("DELETE", "/app/mailboxes/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (find(st, req, res)) {
           // Erasing from the map ends the life of the record that find pointed to, so the id is
           // taken from the path. It must leave `order` as well, or the next listing would throw
           // in at().
           std::string id = segment(req, 3);
           st.inboxes.erase(id);
           st.order.erase(std::remove(st.order.begin(), st.order.end(), id), st.order.end());
           answer(res, {{"ok", true}});
         }
       }));
  s.on("POST", "/app/mailboxes/([^/]+)/regenerate-key", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           // Advancing `next` makes each new key differ from the last. The answer doesn't include
           // it; the inbox listing shows it.
           in->record["api_key"] = "mbx_" + std::to_string(st.next++ * 15485863) + "_n3wk3y";
           answer(res, {{"ok", true}});
         }
       }));

  // Filters.
  s.on("GET", "/app/mailboxes/([^/]+)/filters", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res))
           answer(res, {{"filter_mode", in->record["filter_mode"]}, {"filters", in->filters}, {"email_address", in->record["email_address"]}});
       }));
  s.on("POST", "/app/mailboxes/([^/]+)/filters", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           json b = body_of(req);
           // Any action other than "discard" becomes "allow", and an empty field becomes
           // subject_or_body. The new rule goes last, so its position is the size before the push.
           json f = {{"id", "f" + std::to_string(st.next++)}, {"action", text(b, "action") == "discard" ? "discard" : "allow"},
                     {"field", text(b, "field").empty() ? "subject_or_body" : text(b, "field")}, {"operator", "contains"},
                     {"value", text(b, "value")}, {"enabled", true}, {"position", in->filters.size()}};
           in->filters.push_back(f);
           answer(res, {{"filter", f}});
         }
       }));
  s.on("POST", "/app/mailboxes/([^/]+)/filters/reorder", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           // Listed rules come first in the order given, then the unlisted ones in their old
           // order, so a partial list loses nothing: f1, f2, f3 with the order ["f3","f1"] gives
           // f3, f1, f2. Ids that match no rule are passed over.
           json order = body_of(req).value("order", json::array());
           std::vector<json> sorted;
           for (const auto& id : order)
             for (const auto& f : in->filters)
               if (f["id"] == id) sorted.push_back(f);
           for (const auto& f : in->filters)
             if (std::find(order.begin(), order.end(), f["id"]) == order.end()) sorted.push_back(f);
           // This only refreshes the numbers shown to clients; the new order takes effect through
           // the vector itself.
           for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i]["position"] = i;
           in->filters = sorted;
           answer(res, {{"filters", in->filters}});
         }
       }));
  s.on("PUT", "/app/mailboxes/([^/]+)/filters/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           json b = body_of(req);
           for (auto& f : in->filters) {
             if (f["id"] != segment(req, 5)) continue;
             // Only the enabled flag can be changed here. A body without a boolean for it leaves
             // the rule as it was and still answers with the rule.
             if (b.contains("enabled") && b["enabled"].is_boolean()) f["enabled"] = b["enabled"];
             answer(res, {{"filter", f}});
             return;
           }
           answer(res, {{"error", "Rule not found"}}, 404);
         }
       }));
  // After the rule route: later routes win, and settings is not a rule.
  s.on("PUT", "/app/mailboxes/([^/]+)/filters/settings", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           std::string mode = text(body_of(req), "filterMode");
           // Anything else, an empty or missing mode included, is refused before the record
           // changes, so decide only meets these three values.
           if (mode != "all" && mode != "only_matching" && mode != "ignore_matching") {
             answer(res, {{"error", "Unknown filter mode"}}, 400);
             return;
           }
           in->record["filter_mode"] = mode;
           answer(res, {{"filter_mode", mode}});
         }
       }));
  s.on("DELETE", "/app/mailboxes/([^/]+)/filters/([^/]+)", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           std::string rule = segment(req, 5);
           std::erase_if(in->filters, [&](const json& f) { return f["id"] == rule; });
           // Closes the gap after a removal: with f1, f2, f3 at 0, 1, 2, deleting f2 moves f3 to
           // position 1.
           for (std::size_t i = 0; i < in->filters.size(); ++i) in->filters[i]["position"] = i;
           answer(res, {{"ok", true}});
         }
       }));
  s.on("POST", "/app/mailboxes/([^/]+)/filters/test", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           json b = body_of(req);
           // A dry run through the same decide as a real delivery, but without an event or a
           // change to the message count.
           auto [kept, why] = decide(*in, text(b, "from"), text(b, "subject"), text(b, "text"));
           answer(res, {{"kept", kept}, {"summary", why}});
         }
       }));

  // Activity.
  s.on("GET", "/app/mailboxes/([^/]+)/logs", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           std::size_t limit = req.has_param("limit") ? std::stoul(req.get_param_value("limit")) : 25;
           std::size_t offset = req.has_param("offset") ? std::stoul(req.get_param_value("offset")) : 0;
           json events = json::array();
           // Events are stored newest first, so offset 0 is the latest. With 30 events, offset 25
           // and limit 25 return the last 5, while `total` stays 30 for paging.
           for (std::size_t i = offset; i < in->events.size() && i < offset + limit; ++i) events.push_back(in->events[i]);
           answer(res, {{"events", events}, {"total", in->events.size()}, {"email_address", in->record["email_address"]}});
         }
       }));
  s.on("POST", "/__fake/mailboxes/([^/]+)/receive", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Inbox* in = find(st, req, res)) {
           json b = body_of(req);
           auto [kept, why] = decide(*in, text(b, "from"), text(b, "subject"), text(b, "text"));
           // Ignored messages are logged too, as "filtered" with the reason; only kept ones raise
           // the message count.
           json ev = {{"event_type", kept ? "received" : "filtered"}, {"from_email", text(b, "from")},
                      {"subject", text(b, "subject")}, {"detail", why}, {"error", nullptr}, {"created_at", now_iso()}};
           in->events.insert(in->events.begin(), ev);
           if (kept) in->record["message_count"] = in->record.value("message_count", 0) + 1;
           // Runs after the "received" event went in at the front, so runbook_started lands ahead
           // of it and the log reads newest first. A filtered message starts nothing.
           if (kept && !in->record["runbook"].is_null())
             in->events.insert(in->events.begin(), json{{"event_type", "runbook_started"}, {"from_email", nullptr},
                                                        {"subject", text(b, "subject")},
                                                        {"detail", "Started " + in->record["runbook"].value("name", std::string("the runbook"))},
                                                        {"error", nullptr}, {"created_at", now_iso()}});
           answer(res, {{"kept", kept}});
         }
       }));
});

}  // namespace
}  // namespace corvane::fake
