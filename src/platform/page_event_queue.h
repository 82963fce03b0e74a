// Events on their way to the page. Any thread queues them, in the order it
// emits them; the main loop takes them in one batch, and holds them while
// the page is loading, so none is lost to a page that is not there yet.
//
// The batch is kept as the JSON text the page reads, [[name, payload], ...]
// with each payload as the JSON text it was queued as: an event is written
// into it once, by the thread that emits it, and the main loop hands the
// text on as it is.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace corvane {

class PageEventQueue {
 public:
  // Any thread. True for the first event since the last take(): the caller
  // then has the main loop call take() once.
  bool push(std::string_view name, std::string_view payload_json);

  // Main thread: the page started loading, or finished.
  void page_loading();
  void page_loaded();

  // Any thread: how many times the page has started loading.
  std::uint64_t loads() const { return loads_.load(); }

  // Main thread: the batch text of every event queued so far, oldest first,
  // once the page has loaded; empty while it loads (the events wait for it)
  // and when nothing waits.
  std::string take();

 private:
  std::mutex mutex_;
  std::string queued_;             // under mutex_: "[" and the events, comma-separated
  std::size_t expected_size_ = 0;  // under mutex_: room to reserve for the next batch
  bool take_scheduled_ = false;    // under mutex_
  std::string held_;               // main thread: the same form, while the page loads
  bool page_ready_ = false;        // main thread
  std::atomic<std::uint64_t> loads_{0};
};

}  // namespace corvane
