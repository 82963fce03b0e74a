// One conversation store per stand-in service (see chat_store.h).
#include "fake_service/chat_store.h"

#include <map>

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

}  // namespace corvane::fake
