#include "live/chunk_handoff.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <string>

using namespace corvane;

// Many small pushes against a slow taker: every byte arrives, in order, and
// no batch is larger than the bound lets the reader queue.
TEST(ChunkHandoff, KeepsOrderAndTheBound) {
  constexpr std::size_t kMost = 4096;
  std::string taken, sent;
  std::size_t largest = 0;
  {
    ChunkHandoff handoff(
        [&](std::string_view bytes) {
          taken.append(bytes);
          largest = std::max(largest, bytes.size());
          if (taken.size() % 7 == 0) std::this_thread::yield();
          return true;
        },
        kMost);
    for (int i = 0; i < 20000; ++i) {
      std::string piece = std::to_string(i) + ",";
      sent += piece;
      ASSERT_TRUE(handoff.push(piece));
    }
    handoff.finish();
    EXPECT_EQ(taken, sent);
  }
  // The reader appends only below the bound, a piece at a time.
  EXPECT_LT(largest, kMost + 8);
}

// Once the taker refuses, it is called no more and the reader hears of it,
// including a reader waiting for room at that moment.
TEST(ChunkHandoff, ARefusalStopsTheReader) {
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  std::atomic<int> calls{0};
  ChunkHandoff handoff(
      [&](std::string_view) {
        if (calls++ == 0) {
          entered.set_value();
          released.wait();
        }
        return false;
      },
      16);
  ASSERT_TRUE(handoff.push("first"));
  entered.get_future().wait();
  ASSERT_TRUE(handoff.push(std::string(32, 'x')));  // fills the room
  auto blocked = std::async(std::launch::async, [&] { return handoff.push("more"); });
  EXPECT_EQ(blocked.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  EXPECT_FALSE(blocked.get());
  EXPECT_TRUE(handoff.refused());
  EXPECT_FALSE(handoff.push("after"));
  handoff.finish();
  EXPECT_EQ(calls.load(), 1);
}

// Abandoning drops what waits; the take under way finishes, nothing after it.
TEST(ChunkHandoff, AbandonDropsWhatWaits) {
  std::promise<void> entered, release;
  auto released = release.get_future().share();
  std::string taken;
  ChunkHandoff handoff([&](std::string_view bytes) {
    if (taken.empty()) {
      entered.set_value();
      released.wait();
    }
    taken.append(bytes);
    return true;
  });
  ASSERT_TRUE(handoff.push("first"));
  entered.get_future().wait();
  ASSERT_TRUE(handoff.push("dropped"));
  auto abandoning = std::async(std::launch::async, [&] { handoff.abandon(); });
  EXPECT_EQ(abandoning.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  release.set_value();
  abandoning.get();
  EXPECT_EQ(taken, "first");
  EXPECT_FALSE(handoff.push("late"));
}
