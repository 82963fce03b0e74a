// Control endpoints of the program-mode stand-in, for whole-program tests:
//   GET  /__fake/requests  every request so far as JSON
//   POST /__fake/reply     {"method","path","status","body"} scripts an answer
//   POST /__fake/clear     forgets the recorded requests
#include <nlohmann/json.hpp>

#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

const RouteRegistrar control("control", [](FakeService& s) {
  s.on("GET", "/__fake/requests", [&s](const httplib::Request&, httplib::Response& res) {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& r : s.requests()) {
      if (r.path.rfind("/__fake/", 0) == 0) continue;
      nlohmann::json headers = nlohmann::json::object();
      for (const auto& [k, v] : r.headers) headers[k] = v;
      all.push_back({{"method", r.method}, {"path", r.path}, {"query", r.query}, {"headers", headers},
                     {"body", r.body}});
    }
    res.set_content(all.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
  });
  s.on("POST", "/__fake/reply", [&s](const httplib::Request& req, httplib::Response& res) {
    auto spec = nlohmann::json::parse(req.body, nullptr, false);
    if (!spec.is_object()) {
      res.status = 400;
      return;
    }
    s.reply(spec.value("method", "GET"), spec.value("path", "/"), spec.value("status", 200),
            spec.value("body", std::string("{}")), spec.value("content_type", std::string("application/json")));
    res.set_content("{}", "application/json");
  });
  s.on("POST", "/__fake/clear", [&s](const httplib::Request&, httplib::Response& res) {
    s.clear_requests();
    res.set_content("{}", "application/json");
  });
});

}  // namespace
}  // namespace corvane::fake
