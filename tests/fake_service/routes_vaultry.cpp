// The file store of the program-mode stand-in: a small in-memory store behind
// the "/desktop/vaultry/" endpoints, so whole-program tests can upload, list,
// share and delete. The upload endpoint checks what it receives: a bearer
// token, a body whose length is announced up front, and multipart content of
// exactly one part named "files" with a file name.
#include <nlohmann/json.hpp>

#include <memory>
#include <mutex>
#include <regex>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using nlohmann::json;

// One instance is shared by the handlers below, which take `m` before they touch `files` or
// `next_id`. Entries are plain JSON in the shape the answers use, so a handler can send one back
// unchanged.
struct Store {
  std::mutex m;
  std::vector<json> files;  // VaultryFileEntry objects, oldest first
  // Goes up with each upload and never down, so the id of a deleted file is not handed out again.
  int next_id = 1;
};

void answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

// On failure this has already written the 401 answer, so a caller only has to return. "Bearer " is
// 7 characters long, hence the size check: a header with the scheme but no token is refused. The
// token's value is not compared with anything.
bool signed_in(const httplib::Request& req, httplib::Response& res) {
  auto auth = req.get_header_value("Authorization");
  if (auth.rfind("Bearer ", 0) == 0 && auth.size() > 7) return true;
  answer(res, 401, {{"ok", false}, {"error", "unauthorized"}});
  return false;
}

// Integer division drops the remainder: 1023 gives "1023 B", 1536 gives "1 KB" and 1048576 gives
// "1 MB".
std::string formatted_size(std::size_t n) {
  if (n < 1024) return std::to_string(n) + " B";
  if (n < 1024 * 1024) return std::to_string(n / 1024) + " KB";
  return std::to_string(n / (1024 * 1024)) + " MB";
}

// An empty `q` or `type` puts no condition on the file, and two given ones must both hold. Both
// are case-sensitive substring tests, so type "image/" finds "image/png". Listing and bulk
// deletion share this, so one filter selects the same files in both.
bool matches(const json& f, const std::string& q, const std::string& type) {
  if (!q.empty() && f["filename"].get<std::string>().find(q) == std::string::npos) return false;
  if (!type.empty() && f["mime_type"].get<std::string>().find(type) == std::string::npos) return false;
  return true;
}

// The id in "/desktop/vaultry/files/{id}[/share]" (already decoded).
std::string id_in(const std::string& path) {
  // The id group is lazy so that the optional group can take a trailing "/share":
  // ".../files/vf_3/share" yields "vf_3". A greedy group would swallow the suffix and yield
  // "vf_3/share".
  static const std::regex re("^/desktop/vaultry/files/(.+?)(/share)?$");
  std::smatch m;
  return std::regex_match(path, m, re) ? m[1].str() : std::string();
}

// Call with `m` held and keep it held while using the result: an upload or deletion on another
// thread can invalidate the iterator.
std::vector<json>::iterator find_file(Store& s, const std::string& id) {
  return std::find_if(s.files.begin(), s.files.end(), [&](const json& f) { return f["id"] == id; });
}

const RouteRegistrar vaultry("vaultry", [](FakeService& svc) {
  // Each handler captures its own copy of this pointer, which keeps the store alive after this
  // function has returned.
  auto store = std::make_shared<Store>();

  svc.on("POST", "/desktop/vaultry/upload", [store](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req, res)) return;
    // A body sent in chunks carries no Content-Length, so it is turned away here.
    if (!req.has_header("Content-Length")) {
      return answer(res, 411, {{"ok", false}, {"error", "the body's length was not announced"}});
    }
    // `files` is a multimap, so two parts that are both named "files" count as 2 and are refused
    // too.
    if (!req.is_multipart_form_data() || req.files.size() != 1 || !req.has_file("files")) {
      return answer(res, 400, {{"ok", false}, {"error", "expected one multipart part named files"}});
    }
    const auto& part = req.get_file_value("files");
    if (part.filename.empty()) return answer(res, 400, {{"ok", false}, {"error", "part without a file name"}});
    // The id is taken and the entry appended under one lock, so concurrent uploads stay in id
    // order, which is also the oldest-first order.
    std::lock_guard l(store->m);
    json entry = {{"id", "vf_" + std::to_string(store->next_id++)},
                  {"filename", part.filename},
                  {"file_size", part.content.size()},
                  {"file_size_formatted", formatted_size(part.content.size())},
                  {"mime_type", part.content_type.empty() ? "application/octet-stream" : part.content_type},
                  {"created_at", now_iso()},
                  {"is_public", false},
                  {"share_url", nullptr},
                  {"shared_at", nullptr}};
    store->files.push_back(entry);
    answer(res, 200, {{"ok", true}, {"files", {entry}}});
  });

  svc.on("GET", "/desktop/vaultry/files", [store](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req, res)) return;
    std::size_t limit = req.has_param("limit") ? std::stoul(req.get_param_value("limit")) : SIZE_MAX;
    std::size_t offset = req.has_param("offset") ? std::stoul(req.get_param_value("offset")) : 0;
    std::lock_guard l(store->m);
    json page = json::array();
    std::size_t total = 0;
    // Walks backwards to list the newest first. The loop goes on after the page is full because
    // `total` counts all matches: with 5 matches, offset 1 and limit 2, the page holds the second
    // and third newest and `total` is 5.
    for (auto it = store->files.rbegin(); it != store->files.rend(); ++it) {
      if (!matches(*it, req.get_param_value("q"), req.get_param_value("type"))) continue;
      if (total >= offset && page.size() < limit) page.push_back(*it);
      ++total;
    }
    answer(res, 200, {{"ok", true}, {"files", page}, {"total", total}});
  });

  svc.on("DELETE", "/desktop/vaultry/files", [store](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req, res)) return;
    // With exceptions off, unreadable JSON becomes a discarded value, which is not an object and
    // so leads to an empty filter. An empty filter matches every file, so such a request empties
    // the store.
    auto body = json::parse(req.body, nullptr, false);
    json filter = body.is_object() ? body.value("filter", json::object()) : json::object();
    if (!filter.is_object()) filter = json::object();
    std::string q = filter.value("q", ""), type = filter.value("type", "");
    std::lock_guard l(store->m);
    auto before = store->files.size();
    std::erase_if(store->files, [&](const json& f) { return matches(f, q, type); });
    answer(res, 200, {{"ok", true}, {"deleted", before - store->files.size()}});
  });

  svc.on("DELETE", "/desktop/vaultry/files/.+", [store](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req, res)) return;
    std::lock_guard l(store->m);
    auto it = find_file(*store, id_in(req.path));
    if (it == store->files.end()) return answer(res, 404, {{"ok", false}, {"error", "not found"}});
    store->files.erase(it);
    answer(res, 200, {{"ok", true}});
  });

  // Builds the handler for either direction; `on` is fixed at registration and decides whether the
  // sharing fields are filled or set back to null.
  auto share = [store](bool on) {
    return [store, on](const httplib::Request& req, httplib::Response& res) {
      if (!signed_in(req, res)) return;
      std::lock_guard l(store->m);
      auto it = find_file(*store, id_in(req.path));
      if (it == store->files.end()) return answer(res, 404, {{"ok", false}, {"error", "not found"}});
      json& f = *it;
      f["is_public"] = on;
      f["share_url"] = on ? json("http://" + req.get_header_value("Host") + "/s/" + f["id"].get<std::string>()) : json();
      f["shared_at"] = on ? json(now_iso()) : json();
      answer(res, 200, {{"ok", true}, {"file", f}});
    };
  };
  svc.on("POST", "/desktop/vaultry/files/.+/share", share(true));
  svc.on("DELETE", "/desktop/vaultry/files/.+/share", share(false));

  svc.on("POST", "/desktop/vaultry/share/disable-all", [store](const httplib::Request& req, httplib::Response& res) {
    if (!signed_in(req, res)) return;
    std::lock_guard l(store->m);
    int disabled = 0;
    for (json& f : store->files) {
      // Files that are not shared are passed over so that `disabled` counts real changes; a second
      // call in a row answers 0.
      if (!f["is_public"].get<bool>()) continue;
      f["is_public"] = false;
      f["share_url"] = nullptr;
      f["shared_at"] = nullptr;
      ++disabled;
    }
    answer(res, 200, {{"ok", true}, {"disabled", disabled}});
  });
});

}  // namespace
}  // namespace corvane::fake
