// The stand-in's stash: items kept in memory, newest first.
//   GET    /app/stash?limit&cursor&tag&projectId    a page, with all tags
//   GET    /app/stash/{id}  POST /app/stash  PATCH /app/stash/{id}  DELETE /app/stash/{id}
//   POST   /app/stash/{id}/public {public}          the "Public" tag on or off
//   GET    /app/me/public-profile
// The link preview is made at once: the host as title and site.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <regex>

#include "fake_service/omni_store.h"

namespace corvane::fake::omni {

// Stash requests are answered from the Store's list, and the helpers here for replies, bodies and
// lookups are usable by other areas too; the task routes call list_from. Registration seeds three
// items under the store's lock, and the handlers that touch the list take the same lock for their
// whole work, because find_by_id hands out a pointer straight into it. New and patched tags pass
// through tag_list, and tags are compared without regard to case. Replies replace invalid UTF-8,
// where a strict dump() would throw.
void send(httplib::Response& res, const json& value, int status) {
  res.status = status;
  res.set_content(value.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

// A parse failure gives a discarded value and no exception, so bad JSON is handled like an empty
// object and the handler's own checks decide the answer.
json body_of(const httplib::Request& req) {
  json v = json::parse(req.body, nullptr, false);
  return v.is_object() ? v : json::object();
}

// The parameter is unsigned char because std::tolower is undefined for negative values. Work goes
// byte by byte, so in the default C locale accented UTF-8 letters keep their case.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The pointer leads into the list itself: writing through it changes the stored item, and
// inserting or erasing makes it invalid. Keep the lock while using it. Testing contains() first
// avoids adding a null "id" to an item that has none.
json* find_by_id(json& list, const std::string& id) {
  for (auto& item : list)
    if (item.is_object() && item.contains("id") && item["id"].is_string() && item["id"] == id) return &item;
  return nullptr;
}

// Reads another area's list by sending the service a request of its own, with the caller's
// Authorization header passed on. A failed connection, a status other than 200 and an unexpected
// shape all give [], so the caller cannot tell a failure from an empty list. Do not call it while
// holding a lock the requested route needs: that route would wait for the lock until the
// five-second read timeout ends this call.
json list_from(const FakeService& s, const httplib::Request& req, const std::string& path, const std::string& key) {
  httplib::Client client("127.0.0.1", s.port());
  client.set_connection_timeout(2);
  client.set_read_timeout(5);
  httplib::Headers headers;
  if (req.has_header("Authorization")) headers.emplace("Authorization", req.get_header_value("Authorization"));
  auto res = client.Get(path, headers);
  if (!res || res->status != 200) return json::array();
  json v = json::parse(res->body, nullptr, false);
  if (!v.is_object() || !v.contains(key) || !v[key].is_array()) return json::array();
  return v[key];
}

namespace {

std::string host_of(const std::string& url) {
  auto start = url.find("://");
  if (start == std::string::npos) return "";
  start += 3;
  auto end = url.find_first_of("/?#", start);
  std::string host = lower(url.substr(start, end == std::string::npos ? std::string::npos : end - start));
  if (host.rfind("www.", 0) == 0) host = host.substr(4);
  return host;
}

std::string kind_of(const std::string& url) {
  if (url.empty()) return "note";
  const std::string host = host_of(url);
  if (host == "youtube.com" || host == "youtu.be" || host == "m.youtube.com") return "youtube";
  if (host == "x.com" || host == "twitter.com") return "x_post";
  return "webpage";
}

bool has_tag(const json& item, const std::string& tag) {
  for (const auto& t : item.value("tags", json::array()))
    if (t.is_string() && lower(t.get<std::string>()) == lower(tag)) return true;
  return false;
}

bool in_project(const json& item, const std::string& project_id) {
  for (const auto& p : item.value("projects", json::array()))
    if (p.is_object() && p.value("id", "") == project_id) return true;
  return false;
}

// Keeps the first spelling of each tag and its place: ["Design","design","",5,"Reading"] becomes
// ["Design","Reading"]. Something that is not an array gives an empty list. The cut at 60 counts
// bytes.
json tag_list(const json& tags) {
  json out = json::array();
  if (!tags.is_array()) return out;
  for (const auto& t : tags) {
    if (!t.is_string() || t.get<std::string>().empty()) continue;
    bool seen = false;
    for (const auto& o : out) seen = seen || lower(o.get<std::string>()) == lower(t.get<std::string>());
    if (!seen) out.push_back(t.get<std::string>().substr(0, 60));
  }
  return out;
}

// An item without a URL gets null for url, title and site_name, and kind "note". Both callers hold
// the store's lock while the id is taken.
json make_item(Store& st, const std::string& base, const std::string& url, const std::string& note, const json& tags) {
  const std::string id = st.next("st-");
  const std::string host = host_of(url);
  return {{"id", id},
          {"kind", kind_of(url)},
          {"url", url.empty() ? json(nullptr) : json(url)},
          {"title", host.empty() ? json(nullptr) : json(host)},
          {"note", note},
          {"description", nullptr},
          {"site_name", host.empty() ? json(nullptr) : json(host)},
          {"author", nullptr},
          {"image_url", nullptr},
          {"created_at", now_iso()},
          {"ready", true},
          {"tags", tag_list(tags)},
          {"projects", json::array()},
          {"app_url", base + "/app/stash/" + id}};
}

// The group stops at a slash, so a path ending in "/public" does not match this pattern by itself.
const char* const kItem = "/app/stash/([^/]+)";

}  // namespace

void add_stash_routes(FakeService& s, std::shared_ptr<Store> store) {
  const std::string base = s.url();
  {
    std::lock_guard l(store->m);
    // Seeds are appended, so the first call below ends up at the top. A null title leaves the
    // host, or null for a note, as make_item set it.
    auto seed = [&](const char* url, const char* note, json tags, const char* title) {
      json item = make_item(*store, base, url, note, tags);
      if (title) item["title"] = title;
      store->stash.push_back(item);
    };
    seed("https://www.youtube.com/watch?v=dQw4w9WgXcQ", "The talk everyone keeps quoting", {"Video", "Public"},
         "A talk worth keeping");
    seed("https://example.com/articles/calm-technology", "Read before the design review", {"Design", "Reading"},
         "Principles of calm technology");
    seed("", "Ask the agent to draft the quarterly summary from the board", {"Ideas"}, nullptr);
  }

  s.on("GET", "/app/stash", [store](const httplib::Request& req, httplib::Response& res) {
    std::size_t limit = 30, offset = 0;
    // std::stoul throws on text that does not start with a number, and the catch turns that into a
    // 400.
    try {
      if (req.has_param("limit")) limit = std::stoul(req.get_param_value("limit"));
      if (req.has_param("cursor")) offset = std::stoul(req.get_param_value("cursor"));
    } catch (...) {
      return send(res, {{"ok", false}, {"error", "bad cursor"}}, 400);
    }
    const std::string tag = req.get_param_value("tag"), project = req.get_param_value("projectId");
    std::lock_guard l(store->m);
    json matching = json::array(), all_tags = json::array();
    for (const auto& item : store->stash) {
      // Collected before the filters, so the tag list covers the whole stash even when the page
      // shows one tag.
      for (const auto& t : item["tags"]) all_tags.push_back(t);
      if (!tag.empty() && !has_tag(item, tag)) continue;
      if (!project.empty() && !in_project(item, project)) continue;
      matching.push_back(item);
    }
    json page = json::array();
    for (std::size_t i = offset; i < matching.size() && page.size() < limit; ++i) page.push_back(matching[i]);
    // The cursor is an offset into the filtered list. With 70 matches and a limit of 30, offset 30
    // gives cursor "60", and offset 60 gives the last 10 and a null cursor. An offset past the end
    // gives an empty page.
    const bool more = offset + page.size() < matching.size();
    send(res, {{"ok", true},
               {"items", page},
               {"next_cursor", more ? json(std::to_string(offset + page.size())) : json(nullptr)},
               {"has_more", more},
               {"all_tags", tag_list(all_tags)},
               {"public_profiles_enabled", true}});
  });

  s.on("POST", "/app/stash", [store, base](const httplib::Request& req, httplib::Response& res) {
    json b = body_of(req);
    // The type is tested first because value() with a text default throws when the member holds
    // something else.
    const std::string url = b.value("url", json("")).is_string() ? b.value("url", "") : "";
    const std::string note = b.value("note", json("")).is_string() ? b.value("note", "") : "";
    if (url.empty() && note.empty()) return send(res, {{"ok", false}, {"error", "A link or a note is required"}}, 400);
    if (!url.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
      return send(res, {{"ok", false}, {"error", "That link is not a web address"}}, 400);
    std::lock_guard l(store->m);
    json item = make_item(*store, base, url, note, b.value("tags", json::array()));
    // An unknown project is passed over and the item is saved without one.
    if (b.contains("projectId") && b["projectId"].is_string()) {
      if (json* p = find_by_id(store->projects, b["projectId"]))
        item["projects"].push_back({{"id", (*p)["id"]}, {"name", (*p)["name"]}});
    }
    // Insertion at the front is what keeps the list newest first; the list route does no sorting.
    store->stash.insert(store->stash.begin(), item);
    send(res, {{"ok", true}, {"item", item}});
  });

  // Wraps an action on one item: it takes the id out of the path, locks, looks the item up and
  // answers 404 if there is none. The optional "/public" lets both path forms share it. The lock
  // stays held while the action runs, so the item reference remains valid.
  auto with_item = [store](auto fn) {
    return [store, fn](const httplib::Request& req, httplib::Response& res) {
      std::smatch m;
      std::regex_match(req.path, m, std::regex(std::string(kItem) + "(/public)?"));
      std::lock_guard l(store->m);
      json* item = find_by_id(store->stash, m[1].str());
      if (!item) return send(res, {{"ok", false}, {"error", "not_found"}}, 404);
      fn(*store, *item, body_of(req), res);
    };
  };
  s.on("GET", kItem, with_item([](Store&, json& item, const json&, httplib::Response& res) {
    send(res, {{"ok", true}, {"item", item}});
  }));
  // Keys that are not sent stay as they are. A "tags" value that is not a list clears the tags,
  // since tag_list returns an empty list for it.
  s.on("PATCH", kItem, with_item([](Store&, json& item, const json& b, httplib::Response& res) {
    if (b.contains("note") && b["note"].is_string()) item["note"] = b["note"];
    if (b.contains("tags")) item["tags"] = tag_list(b["tags"]);
    send(res, {{"ok", true}, {"item", item}});
  }));
  // Removes the tag in every spelling before adding it back, so switching it on twice leaves one.
  // A missing "public" means off.
  s.on("POST", std::string(kItem) + "/public", with_item([](Store&, json& item, const json& b, httplib::Response& res) {
    json tags = json::array();
    for (const auto& t : item["tags"])
      if (lower(t.get<std::string>()) != "public") tags.push_back(t);
    if (b.value("public", false)) tags.push_back("Public");
    item["tags"] = tags;
    send(res, {{"ok", true}, {"item", item}});
  }));
  // Looks up its own iterator, because erase() needs one and with_item supplies a reference.
  s.on("DELETE", kItem, [store](const httplib::Request& req, httplib::Response& res) {
    std::smatch m;
    std::regex_match(req.path, m, std::regex(kItem));
    std::lock_guard l(store->m);
    auto& list = store->stash;
    auto it = std::find_if(list.begin(), list.end(), [&](const json& i) { return i["id"] == m[1].str(); });
    if (it == list.end()) return send(res, {{"ok", false}, {"error", "not_found"}}, 404);
    list.erase(it);
    send(res, {{"ok", true}});
  });

  s.on("GET", "/app/me/public-profile", [base](const httplib::Request&, httplib::Response& res) {
    send(res, {{"ok", true}, {"profile", {{"username", "demo"}, {"enabled", true}}}, {"baseUrl", base + "/p"}});
  });
}

}  // namespace corvane::fake::omni
