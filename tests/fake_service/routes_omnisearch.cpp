// The stand-in's search palette answer, and the registration of the stash,
// projects and search routes, which share one store.
//   GET /app/quick-chat/mentions?types=task,page,file,conversation,stash,prompt&q=
// It searches what the stand-in keeps (its stash, and the task, page, file,
// chat and prompt lists of the other areas): labels that start with the text
// come first, then those that hold it; at most 20.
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

}  // namespace

void add_search_routes(FakeService& s, std::shared_ptr<Store> store) {
  s.on("GET", "/app/quick-chat/mentions", [store, &s](const httplib::Request& req, httplib::Response& res) {
    const std::string q = lower(req.get_param_value("q"));
    const auto types = types_of(req.get_param_value("types"));
    std::vector<std::pair<int, json>> found;  // rank (0 starts with the text, 1 holds it), result
    auto consider = [&](const char* type, const std::string& id, const std::string& label, const std::string& sub) {
      if (id.empty()) return;
      const std::string l = lower(label);
      const auto at = l.find(q);
      if (!q.empty() && at == std::string::npos) return;
      json r = {{"type", type}, {"id", id}, {"label", label}};
      if (!sub.empty()) r["sublabel"] = sub;
      found.emplace_back(at == 0 ? 0 : 1, r);
    };
    for (const auto& k : kKinds) {
      if (!types.count(k.type)) continue;
      for (const auto& item : list_from(s, req, k.path, k.key)) {
        std::string label;
        for (const char* f : k.label)
          if (label.empty()) label = text_field(item, f);
        consider(k.type, id_text(item.value("id", json())), label, text_field(item, k.sublabel));
      }
    }
    if (types.count("stash")) {
      std::lock_guard l(store->m);
      for (const auto& item : store->stash) {
        std::string label = text_field(item, "title");
        if (label.empty()) label = text_field(item, "url");
        if (label.empty()) label = text_field(item, "note").substr(0, 80);
        consider("stash", text_field(item, "id"), label, text_field(item, "site_name"));
      }
    }
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    json results = json::array();
    for (const auto& [rank, r] : found)
      if (results.size() < 20) results.push_back(r);
    send(res, {{"ok", true}, {"results", results}});
  });
}

namespace {
const RouteRegistrar omni_routes("stash, projects and search", [](FakeService& s) {
  auto store = std::make_shared<Store>();
  add_stash_routes(s, store);
  add_project_routes(s, store);
  add_search_routes(s, store);
});
}  // namespace

}  // namespace corvane::fake::omni
