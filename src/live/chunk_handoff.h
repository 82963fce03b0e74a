// Passes a stream's bytes from the thread that reads them to a thread of its
// own that works through them, so reading the socket and rewriting the
// events overlap. Order is kept, and the reader waits while more than a
// bound of bytes is waiting, so a slow consumer slows the stream down instead
// of filling memory.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace corvane {

class ChunkHandoff {
 public:
  // Runs on the handoff's thread with the bytes pushed, in order and a
  // batch at a time; once it answers false it is called no more.
  using Take = std::function<bool(std::string_view bytes)>;

  explicit ChunkHandoff(Take take, std::size_t most_waiting = 512 * 1024);
  ~ChunkHandoff();  // as abandon()
  ChunkHandoff(const ChunkHandoff&) = delete;
  ChunkHandoff& operator=(const ChunkHandoff&) = delete;

  // From the reading thread: queues a copy of `bytes`, first waiting for
  // room. False once `take` has refused.
  bool push(std::string_view bytes);
  // Whether `take` has refused (the reader may have nothing more to push).
  bool refused();
  // Waits until everything pushed has been taken, or `take` refused.
  void finish();
  // Drops what is waiting and waits for a `take` under way to return.
  void abandon();

 private:
  void run();
  void close(bool drop);

  Take take_;
  const std::size_t most_waiting_;
  std::mutex mutex_;
  std::condition_variable has_bytes_, has_room_;
  std::string waiting_;
  bool closing_ = false;
  bool refused_ = false;
  std::thread thread_;  // last: it starts once the rest is set
};

}  // namespace corvane
