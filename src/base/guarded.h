// A value behind its own plain mutex, locked only for the length of one call.
#pragma once
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace corvane {

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T v) : value_(std::move(v)) {}

  template <class F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(value_);
  }
  template <class F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return f(value_);
  }
  T get() const {
    std::lock_guard lock(mutex_);
    return value_;
  }
  void set(T v) {
    std::lock_guard lock(mutex_);
    value_ = std::move(v);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// Request ids asked to stop; shared between the state and the running relays.
using IdSet = Guarded<std::set<std::string>>;
using SharedIdSet = std::shared_ptr<IdSet>;

// Adds an id (the cancel commands).
void insert_id(IdSet& set, const std::string& id);
// Removes the id and tells whether it was there (the relays' cancel check).
bool take_id(IdSet& set, const std::string& id);

}  // namespace corvane
