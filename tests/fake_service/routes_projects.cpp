// The stand-in's projects: kept in memory, with what each holds.
//   GET/POST /app/projects   GET/PUT/DELETE /app/projects/{id}   POST /app/projects/assign
//   POST/DELETE /app/projects/{id}/stash/{itemId}
//   GET  /app/project-templates
//   POST /app/quick-chat/conversations   a new conversation (the project agent's chat)
// A task, page, file or chat filed into a project is remembered with what
// its own list said about it when it was filed.
#include <algorithm>
#include <regex>

#include "fake_service/omni_store.h"

namespace corvane::fake::omni {
namespace {

// Serves projects out of a Store shared by the handlers that add_project_routes registers. Tasks,
// pages, files and chats hang on a project through the store's assigned map, keyed "type:id", so
// such an item sits in one project at most; a stash item carries its own list of projects and may
// sit in several. project_with_counts and dashboard work out a project's contents from those two
// places at each read, so no stored total has to be kept in step. Handlers hold the store's lock
// while they read or change it, and deleting a project has to clear both places.
struct Source {
  const char* path;
  const char* key;
};

// Where the stand-in keeps each kind of item, and the section it shows in.
const std::map<std::string, Source> kSources = {
    {"task", {"/app/tasks", "tasks"}},
    {"page", {"/app/pages", "pages"}},
    {"file", {"/desktop/vaultry/files", "files"}},
    {"chat", {"/app/quick-chat/conversations", "conversations"}},
};
// Needs an entry for each type in kSources: assign accepts whatever kSources lists, and dashboard
// looks the type up here with at(), which throws for a missing one.
const std::map<std::string, std::string> kSections = {
    {"task", "tasks"}, {"page", "pages"}, {"file", "files"}, {"chat", "chats"}};

// Gives ids one text form, so 12 and "12" name the same item. Null, fractions and other types
// become "", which assign refuses as an item id.
std::string id_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return "";
}

// Works on a copy of the project, so the counts are part of the answer and not of the stored
// record. The zeros matter: a type without one would start as null, and get<int>() throws on null.
json project_with_counts(const Store& st, const json& p) {
  json out = p;
  json counts = {{"task", 0}, {"file", 0}, {"page", 0}, {"stash", 0}, {"chat", 0}};
  // The part of the key before the first colon is the type: "task:12" adds one to "task". Ids may
  // hold colons themselves, since only the first one counts.
  for (const auto& [key, a] : st.assigned)
    if (a["project_id"] == p["id"]) counts[key.substr(0, key.find(':'))] = counts[key.substr(0, key.find(':'))].get<int>() + 1;
  // Stash items are not in the assigned map; each names its projects itself, so one item can count
  // for several projects.
  for (const auto& item : st.stash)
    for (const auto& ip : item["projects"])
      if (ip["id"] == p["id"]) counts["stash"] = counts["stash"].get<int>() + 1;
  out["counts"] = counts;
  return out;
}

// Builds the detail answer for one project. Each section starts with an empty list and a zero
// total, so a project that holds nothing still shows all five.
json dashboard(const Store& st, const json& p) {
  json sections = {{"tasks", {{"items", json::array()}, {"total", 0}}}, {"files", {{"items", json::array()}, {"total", 0}}},
                   {"pages", {{"items", json::array()}, {"total", 0}}}, {"stash", {{"items", json::array()}, {"total", 0}}},
                   {"chats", {{"items", json::array()}, {"total", 0}}}};
  // The total counts each item while the list stops at five: with seven tasks filed, total is 7
  // and items holds the first 5 met.
  auto add = [&](const std::string& section, const json& item) {
    sections[section]["total"] = sections[section]["total"].get<int>() + 1;
    if (sections[section]["items"].size() < 5) sections[section]["items"].push_back(item);
  };
  for (const auto& [key, a] : st.assigned)
    if (a["project_id"] == p["id"]) add(kSections.at(key.substr(0, key.find(':'))), a["item"]);
  for (const auto& item : st.stash)
    for (const auto& ip : item["projects"])
      if (ip["id"] == p["id"]) add("stash", item);
  return {{"ok", true}, {"project", project_with_counts(st, p)}, {"sections", sections}};
}

// What a section shows of an item, from its own list's entry.
json summary(const std::string& type, const json& src, const std::string& id) {
  // A field the entry lacks becomes null. The contains() test is needed because operator[] on a
  // const json must not be given a missing key. An empty entry therefore yields a record with its
  // id and mostly nulls.
  auto text = [&](const char* k) { return src.contains(k) ? src[k] : json(nullptr); };
  if (type == "task") return {{"id", id}, {"title", text("title")}, {"status", text("status")}, {"updated_at", text("updated_at")}};
  if (type == "page") return {{"id", id}, {"slug", text("slug")}, {"title", text("title")}, {"updated_at", text("updated_at")}};
  // A file's names shift on the way: the list's "filename" becomes original_name and its
  // "stored_filename" becomes filename. An entry with neither keeps its own original_name and
  // filename, where it has them.
  if (type == "file")
    return {{"id", id}, {"original_name", src.contains("filename") ? src["filename"] : text("original_name")},
            {"filename", src.contains("stored_filename") ? src["stored_filename"] : text("filename")},
            {"mime_type", text("mime_type")}, {"extension", text("extension")}, {"created_at", text("created_at")}};
  // Whatever is left is a chat, the one other type kSources lets through. Its activity time is the
  // list's updated_at.
  return {{"id", id}, {"title", text("title")}, {"origin", "web"}, {"activity_at", text("updated_at")}};
}

// Fixed data with varied cases for a client to show: icons given as a name or an emoji, empty
// notes, no required apps, an optional app group, one app marked missing and one always available.
json templates() {
  auto app = [](const char* slug, const char* name, bool missing = false, bool always = false) {
    return json{{"slug", slug}, {"name", name}, {"logo", nullptr}, {"missing", missing}, {"alwaysAvailable", always}};
  };
  // Empty lists are written json::array() because a bare {} inside these braces would turn into an
  // empty object.
  return {{"ok", true},
          {"projectWizard", true},
          {"categories",
           json::array(
               {{{"name", "Build"},
                 {"templates",
                  json::array({{{"id", "tpl-launch"},
                                {"name", "Product launch"},
                                {"icon", "bi-rocket-takeoff"},
                                {"summary", "Plan a launch: milestones, a landing page and the announcement."},
                                {"starter_prompt", "Help me plan the launch of our new product in six weeks."},
                                {"customization_notes", "Change the timeline and channels before you start."},
                                {"required_apps", json::array({app("github", "GitHub")})},
                                {"app_groups", json::array({{{"id", "chat"},
                                                             {"label", "Team chat"},
                                                             {"required", false},
                                                             {"options", json::array({app("slack", "Slack"),
                                                                                      app("discord", "Discord", true)})}}})}},
                               {{"id", "tpl-app"},
                                {"name", "Mobile app"},
                                {"icon", "📱"},
                                {"summary", "From idea to a first build: scope, design and the task list."},
                                {"starter_prompt", "I want to build a small mobile app that reminds me to drink water."},
                                {"customization_notes", ""},
                                {"required_apps", json::array()},
                                {"app_groups", json::array()}}})}},
                {{"name", "Operate"},
                 {"templates",
                  json::array({{{"id", "tpl-support"},
                                {"name", "Support inbox"},
                                {"icon", "bi-inbox"},
                                {"summary", "Answer customer mail with your agent and keep a knowledge page."},
                                {"starter_prompt", "Set up a support routine for our customer inbox."},
                                {"customization_notes", ""},
                                {"required_apps", json::array({app("gmail", "Gmail", false, true)})},
                                {"app_groups", json::array()}}})}}})}};
}

// Takes exactly one segment after /app/projects/, so stash paths don't match it.
// "/app/projects/assign" does, with "assign" as the id; the two stay apart because assign is a
// POST and this pattern is registered for GET, PUT and DELETE.
const char* const kProject = "/app/projects/([^/]+)";
const char* const kStashIn = "/app/projects/([^/]+)/stash/([^/]+)";

}  // namespace

void add_project_routes(FakeService& s, std::shared_ptr<Store> store) {
  {
    // Both projects must be in the list before the loop below, which copies their ids and names
    // into the stash items. It reaches only items already in the store, so the stash has to be
    // seeded before this function is called.
    std::lock_guard l(store->m);
    store->projects.push_back({{"id", store->next("prj-")}, {"name", "Website relaunch"},
                               {"description", "New site, new copy, one launch day."}, {"color", "#3b82f6"},
                               {"created_at", now_iso()}});
    store->projects.push_back({{"id", store->next("prj-")}, {"name", "Reading list"},
                               {"description", "Articles and talks to go through."}, {"color", nullptr},
                               {"created_at", now_iso()}});
    // The seeded article belongs to both.
    for (auto& item : store->stash)
      if (item["kind"] == "webpage")
        for (const auto& p : store->projects) item["projects"].push_back({{"id", p["id"]}, {"name", p["name"]}});
  }

  s.on("GET", "/app/projects", [store](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(store->m);
    json list = json::array();
    for (const auto& p : store->projects) list.push_back(project_with_counts(*store, p));
    send(res, {{"ok", true}, {"projects", list}, {"projectWizard", true}});
  });
  s.on("POST", "/app/projects", [store](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // The name is the one field checked, and a bad one is refused before an id is used up. Without
    // a description or color the project gets "" and null.
    if (!b.contains("name") || !b["name"].is_string() || b["name"].get<std::string>().empty())
      return send(res, {{"ok", false}, {"error", "A project needs a name"}}, 400);
    std::lock_guard l(store->m);
    json p = {{"id", store->next("prj-")}, {"name", b["name"]}, {"description", b.value("description", json(""))},
              {"color", b.value("color", json(nullptr))}, {"created_at", now_iso()}};
    store->projects.push_back(p);
    send(res, {{"ok", true}, {"project", project_with_counts(*store, p)}});
  });
  s.on("POST", "/app/projects/assign", [store, &s](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // itemId may arrive as a string or an integer; id_text makes both the same key.
    const std::string type = b.value("itemType", ""), id = id_text(b.value("itemId", json()));
    if (!kSources.count(type) || id.empty()) return send(res, {{"ok", false}, {"error", "Unknown item"}}, 400);
    // Read the item from its own list before taking the lock (the list is this same service).
    json entry = json::object();
    // If no entry has this id, entry stays {} and the item is still filed, with null for the
    // fields its list would have given.
    for (const auto& i : list_from(s, req, kSources.at(type).path, kSources.at(type).key))
      if (id_text(i.value("id", json())) == id) entry = i;
    std::lock_guard l(store->m);
    const std::string key = type + ":" + id;
    // A null or absent projectId means "take it out of its project". Erasing a key that isn't
    // there does nothing, so this answers ok for an unfiled item too.
    if (b.value("projectId", json()).is_null()) {
      store->assigned.erase(key);
      return send(res, {{"ok", true}, {"project", nullptr}});
    }
    json* p = find_by_id(store->projects, id_text(b["projectId"]));
    if (!p) return send(res, {{"ok", false}, {"error", "not_found"}}, 404);
    // The key holds no project id, so filing an item again replaces the old entry and thereby
    // moves it. An unknown project has already answered 404, leaving the earlier filing as it was.
    store->assigned[key] = {{"project_id", (*p)["id"]}, {"item", summary(type, entry, id)}};
    send(res, {{"ok", true}, {"project", {{"id", (*p)["id"]}, {"name", (*p)["name"]}}}});
  });

  // Wraps a handler for one project: finds it by the id in the path, answers 404 itself, and calls
  // fn with the lock held. The references fn gets point into the store, so fn must not keep them
  // after it returns.
  auto with_project = [store](auto fn) {
    return [store, fn](const httplib::Request& req, httplib::Response& res) {
      std::smatch m;
      std::regex_match(req.path, m, std::regex(kProject));
      std::lock_guard l(store->m);
      json* p = find_by_id(store->projects, m[1].str());
      if (!p) return send(res, {{"ok", false}, {"error", "not_found"}}, 404);
      fn(*store, *p, body_of(req), res);
    };
  };
  s.on("GET", kProject, with_project([](Store& st, json& p, const json&, httplib::Response& res) {
    send(res, dashboard(st, p));
  }));
  s.on("PUT", kProject, with_project([](Store& st, json& p, const json& b, httplib::Response& res) {
    // Only keys present in the body are written. An explicit null counts as present, so {"color":
    // null} clears the color while {} changes nothing.
    for (const char* k : {"name", "description", "color"})
      if (b.contains(k)) p[k] = b[k];
    send(res, {{"ok", true}, {"project", project_with_counts(st, p)}});
  }));
  // Does its own lookup instead of using with_project, because erasing needs an iterator. The id
  // is a copy taken from the path, so it can still be compared once the project is gone.
  s.on("DELETE", kProject, [store](const httplib::Request& req, httplib::Response& res) {
    std::smatch m;
    std::regex_match(req.path, m, std::regex(kProject));
    const std::string id = m[1].str();
    std::lock_guard l(store->m);
    auto& list = store->projects;
    auto it = std::find_if(list.begin(), list.end(), [&](const json& p) { return p["id"] == id; });
    if (it == list.end()) return send(res, {{"ok", false}, {"error", "not_found"}}, 404);
    list.erase(it);
    // erase() returns the entry after the removed one; stepping on from an erased iterator would
    // be invalid.
    for (auto a = store->assigned.begin(); a != store->assigned.end();)
      a = a->second["project_id"] == id ? store->assigned.erase(a) : std::next(a);
    // Drops the project from the stash items' lists but keeps the items, which may belong to other
    // projects.
    for (auto& item : store->stash) {
      json kept = json::array();
      for (const auto& p : item["projects"])
        if (p["id"] != id) kept.push_back(p);
      item["projects"] = kept;
    }
    send(res, {{"ok", true}, {"skipped", {{"tasks", json::array()}}}});
  });

  // Makes the handler for both filing and unfiling a stash item, which differ only in the add
  // flag.
  auto stash_membership = [store](bool add) {
    return [store, add](const httplib::Request& req, httplib::Response& res) {
      std::smatch m;
      std::regex_match(req.path, m, std::regex(kStashIn));
      std::lock_guard l(store->m);
      json* p = find_by_id(store->projects, m[1].str());
      json* item = find_by_id(store->stash, m[2].str());
      if (!p || !item) return send(res, {{"ok", false}, {"error", "not_found"}}, 404);
      // The project is first filtered out, then appended when adding, so filing twice leaves one
      // entry. From [A, B], adding A gives [B, A] and removing A gives [B]; removing a project
      // that isn't listed changes nothing.
      json kept = json::array();
      for (const auto& ip : (*item)["projects"])
        if (ip["id"] != (*p)["id"]) kept.push_back(ip);
      if (add) kept.push_back({{"id", (*p)["id"]}, {"name", (*p)["name"]}});
      (*item)["projects"] = kept;
      send(res, {{"ok", true}});
    };
  };
  s.on("POST", kStashIn, stash_membership(true));
  s.on("DELETE", kStashIn, stash_membership(false));

  s.on("GET", "/app/project-templates", [](const httplib::Request&, httplib::Response& res) { send(res, templates()); });

  s.on("POST", "/app/quick-chat/conversations", [store](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // The lock is for the id counter. The conversation is only answered here, not put in the
    // store.
    std::lock_guard l(store->m);
    send(res, {{"ok", true},
               {"conversation", {{"id", store->next("conv-agent-")},
                                 {"title", b.value("title", json("New chat"))},
                                 {"agent_id", b.value("agent_id", json(nullptr))},
                                 {"agent_context", b.value("agent_context", json(nullptr))},
                                 {"created_at", now_iso()}}}});
  });
}

}  // namespace corvane::fake::omni
