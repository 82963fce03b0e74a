// MCP servers in the program-mode stand-in: a pasted configuration is read
// (remote https servers kept, others dropped with a reason), servers are kept
// in memory, a test "connects" and finds two tools.
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

using json = nlohmann::json;

// Serves HTTP routes that list, add, change, test and remove server entries held in one Store,
// which the handlers share. The handlers run under the store's mutex through the "with" wrapper,
// and those that need an existing entry get it from "find", which has already sent the 404 when it
// returns null. The sanitize route stores nothing; a client posts the entries it wants to the add
// route afterwards. The test route fills in the status and tool count that the list and tools
// routes then report.
struct Server {
  std::string id;
  json config;  // name, url, transport, headers
  bool enabled = true;
  std::string last_status;  // "", "ok"
  // -1 means not tested yet: the list then leaves out toolCount and the tools route answers an
  // empty array.
  int tool_count = -1;
};

struct Store {
  std::mutex mutex;
  std::vector<Server> servers;
  // Only ever counts up, so the id of a deleted server is not given out again.
  int next = 1;
};

void answer(httplib::Response& res, const json& v, int status = 200) {
  res.status = status;
  // The replace handler swaps invalid UTF-8 for the replacement character; the default handler
  // would throw here.
  res.set_content(v.dump(-1, ' ', false, json::error_handler_t::replace), "application/json");
}

std::string segment(const httplib::Request& req, std::size_t i) {
  // Starts with one empty part so that back() is valid. The leading slash leaves index 0 empty:
  // "/app/mcp-servers/mcp1/test" splits into "", "app", "mcp-servers", "mcp1", "test", which puts
  // the id at index 3.
  std::vector<std::string> parts(1);
  for (char c : req.path) {
    if (c == '/') parts.emplace_back();
    else parts.back() += c;
  }
  return i < parts.size() ? httplib::detail::decode_url(parts[i], false) : "";
}

json listed(const Server& s) {
  json names = json::array();
  // The config is const here, and operator[] on a const object must not be given a missing key, so
  // contains() has to come first. Only header names go into the list, not their values.
  if (s.config.contains("headers") && s.config["headers"].is_object())
    for (auto& [k, v] : s.config["headers"].items()) names.push_back(k);
  json out = {{"id", s.id}, {"name", s.config.value("name", "")}, {"url", s.config.value("url", "")}, {"enabled", s.enabled},
              {"hasHeaders", !names.empty()}, {"headerNames", names}, {"authType", "headers"}};
  if (!s.last_status.empty()) out["lastStatus"] = s.last_status;
  if (s.tool_count >= 0) out["toolCount"] = s.tool_count;
  return out;
}

// Servers from a pasted configuration, and the ones left out with why.
std::pair<json, json> sanitize(const std::string& text) {
  json servers = json::array(), dropped = json::array();
  // With exceptions turned off, bad text yields a discarded value, which fails the is_object()
  // check below and gives two empty lists.
  json cfg = json::parse(text, nullptr, false);
  // Accepts both the wrapped form and a bare map of names to entries.
  if (cfg.is_object() && cfg.contains("mcpServers")) cfg = cfg["mcpServers"];
  if (!cfg.is_object()) return {servers, dropped};
  for (auto& [name, s] : cfg.items()) {
    std::string url = s.is_object() ? s.value("url", "") : "";
    // rfind with position 0 is a case-sensitive "starts with". An entry that is not an object has
    // an empty url by now and is dropped here too.
    if (url.rfind("https://", 0) != 0) {
      dropped.push_back({{"name", name}, {"reason", s.is_object() && s.contains("command") ? "local command servers aren't supported" : "needs an https url"}});
      continue;
    }
    // Past the url check the entry must be an object, so contains() and the lookup are valid.
    json headers = s.contains("headers") && s["headers"].is_object() ? s["headers"] : json::object();
    servers.push_back({{"name", name}, {"url", url}, {"transport", "http"}, {"headers", headers}});
  }
  return {servers, dropped};
}

const RouteRegistrar mcp("mcp", [](FakeService& s) {
  auto store = std::make_shared<Store>();
  auto with = [store](auto fn) {
    return [store, fn](const httplib::Request& req, httplib::Response& res) {
      // Held until the handler returns, which keeps pointers from "find" valid meanwhile. The
      // mutex is not recursive, so a handler must not lock it again.
      std::lock_guard l(store->mutex);
      fn(*store, req, res);
    };
  };
  // The pointer leads into the vector, so adding or erasing servers invalidates it.
  auto find = [](Store& st, const httplib::Request& req, httplib::Response& res) -> Server* {
    for (auto& srv : st.servers)
      if (srv.id == segment(req, 3)) return &srv;
    answer(res, {{"error", "Server not found"}}, 404);
    return nullptr;
  };
  auto body_of = [](const httplib::Request& req) {
    json b = json::parse(req.body, nullptr, false);
    return b.is_object() ? b : json::object();
  };

  s.on("GET", "/app/mcp-servers/list", with([](Store& st, const httplib::Request&, httplib::Response& res) {
         json list = json::array();
         for (const auto& srv : st.servers) list.push_back(listed(srv));
         answer(res, {{"servers", list}});
       }));
  s.on("POST", "/app/mcp-servers/sanitize", with([body_of](Store&, const httplib::Request& req, httplib::Response& res) {
         json b = body_of(req);
         auto [servers, dropped] = sanitize(b.value("config", std::string()));
         answer(res, {{"servers", servers}, {"dropped", dropped}, {"warnings", json::array()}, {"usedLlm", false}});
       }));
  s.on("POST", "/app/mcp-servers", with([body_of](Store& st, const httplib::Request& req, httplib::Response& res) {
         json b = body_of(req);
         // A body without "servers" counts as a single server. An empty body thus becomes one
         // entry without a name, which ends up in "dropped".
         json wanted = b.contains("servers") ? b["servers"] : json::array({b});
         json created = json::array(), dropped = json::array();
         for (const auto& one : wanted) {
           std::string url = one.is_object() ? one.value("url", "") : "";
           std::string name = one.is_object() ? one.value("name", "") : "";
           if (name.empty() || url.rfind("https://", 0) != 0) {
             dropped.push_back({{"name", name}, {"reason", "Only remote https servers can be added"}});
             continue;
           }
           Server srv;
           srv.id = "mcp" + std::to_string(st.next++);
           // Built from known keys only, so other fields in the request are not stored.
           srv.config = {{"name", name}, {"url", url}, {"transport", "http"},
                         {"headers", one.contains("headers") && one["headers"].is_object() ? one["headers"] : json::object()}};
           st.servers.push_back(srv);
           created.push_back(srv.id);
         }
         answer(res, {{"created", created}, {"dropped", dropped}});
       }));
  s.on("GET", "/app/mcp-servers/([^/]+)/config", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         // Unlike the list, this returns the header values as well.
         if (Server* srv = find(st, req, res)) answer(res, {{"config", srv->config}});
       }));
  s.on("PATCH", "/app/mcp-servers/([^/]+)", with([find, body_of](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Server* srv = find(st, req, res)) {
           json b = body_of(req);
           if (b.contains("enabled") && b["enabled"].is_boolean()) srv->enabled = b["enabled"];
           // A key that is present replaces the old value whole: new headers are not merged with
           // the stored ones. Absent keys stay as they are.
           for (const char* key : {"name", "url", "transport", "headers"})
             if (b.contains(key)) srv->config[key] = b[key];
           answer(res, {{"ok", true}});
         }
       }));
  s.on("POST", "/app/mcp-servers/([^/]+)/test", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Server* srv = find(st, req, res)) {
           srv->last_status = "ok";
           // Must agree with the two tools that the tools route spells out.
           srv->tool_count = 2;
           answer(res, {{"ok", true}, {"toolCount", 2}});
         }
       }));
  s.on("GET", "/app/mcp-servers/([^/]+)/tools", with([find](Store& st, const httplib::Request& req, httplib::Response& res) {
         if (Server* srv = find(st, req, res)) {
           if (srv->tool_count < 0) {
             answer(res, {{"tools", json::array()}});
             return;
           }
           answer(res, {{"tools", json::array({
                            {{"name", "search_docs"}, {"description", "Search the documentation."},
                             {"inputSchema", {{"type", "object"}, {"required", {"query"}},
                                              {"properties", {{"query", {{"type", "string"}, {"description", "What to look for"}}},
                                                              {"limit", {{"type", "integer"}}}}}}}},
                            {{"name", "list_sections"}, {"inputSchema", {{"type", "object"}}}}})},
                        {"toolsCachedAt", "2026-12-26T12:00:00Z"}});
         }
       }));
  s.on("DELETE", "/app/mcp-servers/([^/]+)", with([](Store& st, const httplib::Request& req, httplib::Response& res) {
         std::string id = segment(req, 3);
         // Does not go through "find", so an unknown id changes nothing and still gets ok.
         std::erase_if(st.servers, [&](const Server& srv) { return srv.id == id; });
         answer(res, {{"ok", true}});
       }));
});

}  // namespace
}  // namespace corvane::fake
