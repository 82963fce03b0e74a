// One conversation store per stand-in service (see chat_store.h).
#include "fake_service/chat_store.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <regex>

namespace corvane::fake {

std::shared_ptr<Chat> chat_store(FakeService& service) {
  static std::mutex guard;
  // The routes of a service hold its store; a service made later at the
  // same address finds the old entry expired and gets a store of its own.
  static std::map<const FakeService*, std::weak_ptr<Chat>> stores;
  std::lock_guard l(guard);
  auto& slot = stores[&service];
  auto store = slot.lock();
  if (!store) {
    store = std::make_shared<Chat>();
    slot = store;
  }
  return store;
}

nlohmann::json share_fields(const nlohmann::json& c) {
  nlohmann::json share = c.contains("share") && c["share"].is_object() ? c["share"] : nlohmann::json::object();
  share["is_public"] = c.value("is_public", false);
  return share;
}

void send_json(httplib::Response& res, const nlohmann::json& v, int status) {
  res.status = status;
  res.set_content(v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), "application/json");
}

nlohmann::json body_of(const httplib::Request& req) {
  nlohmann::json v = nlohmann::json::parse(req.body, nullptr, false);
  return v.is_object() ? v : nlohmann::json::object();
}

std::string path_capture(const std::string& path, const char* pattern) {
  std::smatch m;
  std::regex re(pattern);
  return std::regex_match(path, m, re) ? m[1].str() : std::string();
}

std::string sse_block(const std::string& event, const nlohmann::json& data) {
  return "event: " + event + "\ndata: " + data.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n\n";
}

}  // namespace corvane::fake
