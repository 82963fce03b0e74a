#include "platform/page_event_queue.h"

namespace corvane {

bool PageEventQueue::push(std::string_view name, std::string payload) {
  std::lock_guard lock(mutex_);
  queued_.push_back(PageEvent{std::string(name), std::move(payload)});
  if (take_scheduled_) return false;
  take_scheduled_ = true;
  return true;
}

void PageEventQueue::page_loading() { page_ready_ = false; }

void PageEventQueue::page_loaded() { page_ready_ = true; }

std::vector<PageEvent> PageEventQueue::take() {
  std::vector<PageEvent> arrived;
  {
    std::lock_guard lock(mutex_);
    arrived.swap(queued_);
    take_scheduled_ = false;
  }
  for (PageEvent& e : arrived) held_.push_back(std::move(e));
  std::vector<PageEvent> ready;
  if (!page_ready_) return ready;
  ready.assign(std::make_move_iterator(held_.begin()), std::make_move_iterator(held_.end()));
  held_.clear();
  return ready;
}

}  // namespace corvane
