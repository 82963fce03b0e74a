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

}  // namespace corvane::fake
