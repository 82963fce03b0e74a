// The protected per-user store (the page's session record): the Secret
// Service through libsecret. When no Secret Service answers, values live in
// memory for this run only; nothing is ever written in clear text.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "base/outcome.h"

namespace corvane::gtk {

class SecretStore {
 public:
  explicit SecretStore(std::string application_id);

  // The value read (nothing when the key has none), or the error text.
  using Done = std::function<void(Outcome<std::optional<std::string>> value)>;
  // Main thread; `done` runs on the main thread.
  void get(const std::string& key, Done done);
  void set(const std::string& key, const std::string& value, Done done);
  void remove(const std::string& key, Done done);

  bool memory_only() const { return memory_only_; }
  // Called when the Secret Service fails: from then on, memory only.
  void fall_back(const std::string& why);

  std::string application_id;
  std::map<std::string, std::string> memory;

 private:
  bool memory_only_ = false;
};

}  // namespace corvane::gtk
