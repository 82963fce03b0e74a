#include "live/chunk_handoff.h"

namespace corvane {

ChunkHandoff::ChunkHandoff(Take take, std::size_t most_waiting)
    : take_(std::move(take)), most_waiting_(most_waiting), thread_([this] { run(); }) {}

ChunkHandoff::~ChunkHandoff() { abandon(); }

bool ChunkHandoff::push(std::string_view bytes) {
  std::unique_lock lock(mutex_);
  has_room_.wait(lock, [&] { return waiting_.size() < most_waiting_ || refused_ || closing_; });
  if (refused_ || closing_) return false;
  bool was_empty = waiting_.empty();
  waiting_.append(bytes);
  lock.unlock();
  // The thread only waits while nothing is waiting.
  if (was_empty) has_bytes_.notify_one();
  return true;
}

bool ChunkHandoff::refused() {
  std::lock_guard lock(mutex_);
  return refused_;
}

void ChunkHandoff::finish() { close(false); }

void ChunkHandoff::abandon() { close(true); }

void ChunkHandoff::close(bool drop) {
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
    if (drop) waiting_.clear();
  }
  has_bytes_.notify_one();
  has_room_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ChunkHandoff::run() {
  // Two buffers trade places: the reader fills one while this thread works
  // through the other, and neither allocates once both have grown.
  std::string batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      has_bytes_.wait(lock, [&] { return !waiting_.empty() || closing_; });
      if (waiting_.empty()) return;  // closing, and all is taken
      batch.swap(waiting_);
    }
    has_room_.notify_one();
    bool more = take_(batch);
    batch.clear();
    if (!more) {
      std::lock_guard lock(mutex_);
      refused_ = true;
      waiting_.clear();
      has_room_.notify_all();
      return;
    }
  }
}

}  // namespace corvane
