// The stand-in's conversations, shared by the chat's routes (routes_chat.cpp)
// and live sharing (routes_chat_live.cpp): one store per stand-in service,
// whichever of them asks first.
#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "fake_service/fake_service.h"

namespace corvane::fake {

// How the next turns are played (POST /__fake/quick-chat).
struct Pace {
  int pause_ms = 18;
  std::size_t deltas = 0;  // 0: the written reply
  std::size_t delta_bytes = 20;
  std::string fail;
};

struct Chat {
  std::mutex m;
  int next = 1;
  // {id, title, created_at, updated_at, messages, is_public, share{...}}
  nlohmann::json conversations = nlohmann::json::array();
  nlohmann::json templates = nlohmann::json::array();
  Pace pace;
  std::string new_id(const char* prefix) { return std::string(prefix) + std::to_string(next++); }
};

std::shared_ptr<Chat> chat_store(FakeService& service);

inline nlohmann::json* find_by_id(nlohmann::json& list, const std::string& id) {
  for (auto& item : list)
    if (item.value("id", "") == id) return &item;
  return nullptr;
}

// The conversation's sharing settings as the service reports them.
nlohmann::json share_fields(const nlohmann::json& conversation);

// What the chat's routes have in common.
void send_json(httplib::Response& res, const nlohmann::json& v, int status = 200);
nlohmann::json body_of(const httplib::Request& req);  // an object, empty for anything else
std::string path_capture(const std::string& path, const char* pattern);  // the first group, or ""
std::string sse_block(const std::string& event, const nlohmann::json& data);  // one event-stream block

}  // namespace corvane::fake
