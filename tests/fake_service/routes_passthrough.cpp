// The pass-through families in the program-mode stand-in: every path the
// fourteen commands may reach is a small JSON document store, consulted only
// where no other route (or scripted reply) answers.
//   GET     the document last stored at the path (query ignored), else {"ok":true}
//   POST, PUT, PATCH   store the JSON body (or {}) at the path and answer it
//   DELETE  forget the document; {"ok":true}
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

const char* const kFamilies =
    "/app/(projects|tasks|pages|stash|runbooks|runbook-templates|project-templates|mailboxes|gleanwire|phone|"
    "mcp-servers|quick-chat|notification-emails)(/.*)?"
    "|/app/settings/(theme|advanced)|/app/theme/presets"
    "|/app/desktop/takeover(/done)?|/app/computer/(session|close|status|keepalive)";

struct Store {
  std::mutex mutex;
  std::map<std::string, nlohmann::json> documents;
};

const RouteRegistrar passthrough("passthrough", [](FakeService& s) {
  auto store = std::make_shared<Store>();
  auto answer = [](httplib::Response& res, const nlohmann::json& v) {
    res.set_content(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
  };
  s.fallback("GET", kFamilies, [store, answer](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(store->mutex);
    auto it = store->documents.find(req.path);
    answer(res, it == store->documents.end() ? nlohmann::json{{"ok", true}} : it->second);
  });
  for (const char* method : {"POST", "PUT", "PATCH"}) {
    s.fallback(method, kFamilies, [store, answer](const httplib::Request& req, httplib::Response& res) {
      auto body = nlohmann::json::parse(req.body, nullptr, false);
      if (body.is_discarded()) body = nlohmann::json::object();
      std::lock_guard l(store->mutex);
      store->documents[req.path] = body;
      answer(res, body);
    });
  }
  s.fallback("DELETE", kFamilies, [store, answer](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(store->mutex);
    store->documents.erase(req.path);
    answer(res, {{"ok", true}});
  });
});

}  // namespace
}  // namespace corvane::fake
