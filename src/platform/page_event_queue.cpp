/*
 * Gathers events from several threads into one JSON text and gives it to the main loop in batches.
 * push() appends to queued_ under the lock, take() moves that text into held_, and the closing
 * bracket is added only when a batch leaves.
 */
#include "platform/page_event_queue.h"

#include <algorithm>

#include "base/json_rewrite.h"

namespace corvane {

namespace {

// A batch that grew this large is not taken as the measure of the next one.
constexpr std::size_t kMaxReserve = 4 * 1024 * 1024;

}  // namespace

bool PageEventQueue::push(std::string_view name, std::string_view payload_json) {
  std::lock_guard lock(mutex_);
  if (queued_.empty()) {
    queued_.reserve(std::max(expected_size_, name.size() + payload_json.size() + 8));
    queued_ += '[';
  } else {
    queued_ += ',';
  }
  queued_ += '[';
  append_json_string(queued_, name);
  queued_ += ',';
  queued_ += payload_json;
  queued_ += ']';
  if (take_scheduled_) return false;
  take_scheduled_ = true;
  return true;
}

void PageEventQueue::page_loading() {
  page_ready_ = false;
  loads_.fetch_add(1);
}

void PageEventQueue::page_loaded() { page_ready_ = true; }

std::string PageEventQueue::take() {
  std::string arrived;
  {
    std::lock_guard lock(mutex_);
    arrived.swap(queued_);
    take_scheduled_ = false;
    // A quarter is added for growth: after 4000 bytes arrive, the next batch reserves at least
    // 5000.
    if (!arrived.empty()) expected_size_ = std::min(arrived.size() + arrived.size() / 4, kMaxReserve);
  }
  if (held_.empty()) {
    held_.swap(arrived);
  } else if (!arrived.empty()) {
    held_ += ',';
    // Held [["a",1] and arrived [["b",2] join as [["a",1],["b",2].
    held_.append(arrived, 1);  // without its "["
  }
  // Held events schedule no take() of their own, so one must follow page_loaded().
  if (!page_ready_ || held_.empty()) return {};
  std::string batch;
  batch.swap(held_);
  batch += ']';
  return batch;
}

}  // namespace corvane
