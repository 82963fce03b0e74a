/*
 * Runs tasks on a shared pool, on detached threads or after a timer, and counts them all in one
 * place. Each task passes through track(), which raises the count when the task is submitted and
 * lowers it when it ends; drain() and the destructor wait for zero.
 */
#include "shell/runtime.h"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <spdlog/spdlog.h>

namespace corvane {

struct Runtime::Impl {
  explicit Impl(unsigned n) : pool(n) {}
  asio::thread_pool pool;
  std::mutex m;
  std::condition_variable idle;
  std::size_t running = 0;

  // Every task is wrapped so that a throwing body ends only itself and so
  // drain() can tell when all work is done.
  std::function<void()> track(std::function<void()> task) {
    {
      // Counted here rather than when the task starts, so a drain() right after spawn() can't miss
      // it.
      std::lock_guard l(m);
      ++running;
    }
    return [this, task = std::move(task)] {
      try {
        task();
      } catch (const std::exception& e) {
        spdlog::error("Background task failed: {}", e.what());
      } catch (...) {
        spdlog::error("Background task failed");
      }
      // Notifying under the lock keeps a detached thread from using idle after a waiting
      // destructor has moved on.
      std::lock_guard l(m);
      if (--running == 0) idle.notify_all();
    };
  }
};

Runtime::Runtime(unsigned worker_threads) : impl_(std::make_unique<Impl>(worker_threads ? worker_threads : 1)) {}

// Joining the pool would not cover the detached threads; drain() does.
Runtime::~Runtime() {
  drain();
  impl_->pool.join();
}

void Runtime::spawn(std::function<void()> task) { asio::post(impl_->pool, impl_->track(std::move(task))); }

void Runtime::spawn_long(std::function<void()> task) {
  std::thread(impl_->track(std::move(task))).detach();
}

void Runtime::after(std::chrono::milliseconds delay, std::function<void()> task) {
  auto timer = std::make_shared<asio::steady_timer>(impl_->pool, delay);
  // The handler holds the timer, since destroying it would cancel the wait.
  timer->async_wait([timer, t = impl_->track(std::move(task))](const std::error_code&) { t(); });
}

void Runtime::drain() {
  std::unique_lock l(impl_->m);
  impl_->idle.wait(l, [&] { return impl_->running == 0; });
}

}  // namespace corvane
