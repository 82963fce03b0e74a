// The stand-in's search of mentionable items, for the search palette and the
// mention menus:
//   GET /app/quick-chat/mentions?types=task,page,file,repo,stash,...&q=
// It searches what the stand-in keeps (its stash, and the task, page, file,
// chat and prompt lists of the other areas; repositories from the tasks plus
// a few of the team's): labels that start with the text come first, then
// those that hold it; at most 20. Without a text it answers the first items
// of each kind as the user's recent ones ("recent": true).
#include <algorithm>
#include <set>
#include <sstream>
#include <vector>

#include "fake_service/omni_store.h"

namespace corvane::fake::omni {
namespace {

struct Kind {
  const char* type;
  const char* path;
  const char* key;
  std::vector<const char*> label;  // the first of these fields that has text
  const char* sublabel;
};

const std::vector<Kind> kKinds = {
    {"task", "/app/tasks", "tasks", {"title"}, "status"},
    {"page", "/app/pages", "pages", {"title", "slug"}, nullptr},
    {"file", "/desktop/vaultry/files", "files", {"original_name", "filename"}, "file_size_formatted"},
    {"conversation", "/app/quick-chat/conversations", "conversations", {"title"}, nullptr},
    {"prompt", "/app/quick-chat/prompt-library", "prompts", {"name", "title"}, "description"},
};

// Repositories the stand-in's team exposes besides those its tasks name.
const std::vector<const char*> kTeamRepos = {"corvane/desktop", "corvane/service", "corvane/website"};

constexpr std::size_t kMaxResults = 20;
constexpr std::size_t kRecentPerKind = 3;

std::string text_field(const json& item, const char* key) {
  return key && item.contains(key) && item[key].is_string() ? item[key].get<std::string>() : "";
}

std::string id_text(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  return "";
}

std::set<std::string> types_of(const std::string& list) {
  std::set<std::string> out;
  std::stringstream ss(list);
  for (std::string t; std::getline(ss, t, ',');) out.insert(t);
  return out;
}

std::vector<std::string> repositories(const json& tasks) {
  std::vector<std::string> out(kTeamRepos.begin(), kTeamRepos.end());
  for (const auto& t : tasks) {
    if (!t.is_object() || !t.contains("repositories") || !t["repositories"].is_array()) continue;
    for (const auto& r : t["repositories"])
      if (r.is_string() && std::find(out.begin(), out.end(), r.get<std::string>()) == out.end()) out.push_back(r.get<std::string>());
  }
  return out;
}

}  // namespace

void add_search_routes(FakeService& s, std::shared_ptr<Store> store) {
  s.on("GET", "/app/quick-chat/mentions", [store, &s](const httplib::Request& req, httplib::Response& res) {
    const std::string q = lower(req.get_param_value("q"));
    const bool recent = q.empty();
    const auto types = types_of(req.get_param_value("types"));
    std::vector<std::pair<int, json>> found;  // rank (0 starts with the text, 1 holds it), result
    std::size_t taken = 0;                     // of the current kind, for the recent items
    auto consider = [&](const char* type, const std::string& id, const std::string& label, const std::string& sub) {
      if (id.empty() || (recent && taken >= kRecentPerKind)) return;
      const std::string l = lower(label);
      const auto at = l.find(q);
      if (!recent && at == std::string::npos) return;
      json r = {{"type", type}, {"id", id}, {"label", label}};
      if (!sub.empty()) r["sublabel"] = sub;
      found.emplace_back(at == 0 ? 0 : 1, r);
      ++taken;
    };
    json tasks = types.count("task") || types.count("repo") ? list_from(s, req, "/app/tasks", "tasks") : json::array();
    for (const auto& k : kKinds) {
      if (!types.count(k.type)) continue;
      taken = 0;
      const json items = std::string(k.type) == "task" ? tasks : list_from(s, req, k.path, k.key);
      for (const auto& item : items) {
        std::string label;
        for (const char* f : k.label)
          if (label.empty()) label = text_field(item, f);
        consider(k.type, id_text(item.value("id", json())), label, text_field(item, k.sublabel));
      }
    }
    if (types.count("repo")) {
      taken = 0;
      for (const auto& name : repositories(tasks)) consider("repo", name, name, "GitHub");
    }
    if (types.count("stash")) {
      taken = 0;
      std::lock_guard l(store->m);
      for (const auto& item : store->stash) {
        std::string label = text_field(item, "title");
        if (label.empty()) label = text_field(item, "url");
        if (label.empty()) label = text_field(item, "note").substr(0, 80);
        consider("stash", text_field(item, "id"), label, text_field(item, "site_name"));
      }
    }
    if (!recent) std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    json results = json::array();
    for (const auto& [rank, r] : found)
      if (results.size() < kMaxResults) results.push_back(r);
    send(res, {{"ok", true}, {"results", results}, {"recent", recent}});
  });
}

}  // namespace corvane::fake::omni
