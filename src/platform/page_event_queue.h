// Events on their way to the page. Any thread queues them, in the order it
// emits them; the main loop takes them in one batch, and holds them while
// the page is loading, so none is lost to a page that is not there yet.
#pragma once
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

struct PageEvent {
  std::string name;     // one of page_events.h
  std::string payload;  // JSON text
};

class PageEventQueue {
 public:
  // Any thread. True for the first event since the last take(): the caller
  // then has the main loop call take() once.
  bool push(std::string_view name, std::string payload);

  // Main thread: the page started loading, or finished.
  void page_loading();
  void page_loaded();

  // Main thread: every event queued so far, oldest first, once the page has
  // loaded; nothing while it loads (the events wait for it).
  std::vector<PageEvent> take();

 private:
  std::mutex mutex_;
  std::vector<PageEvent> queued_;  // under mutex_
  bool take_scheduled_ = false;    // under mutex_
  std::deque<PageEvent> held_;     // main thread
  bool page_ready_ = false;        // main thread
};

}  // namespace corvane
