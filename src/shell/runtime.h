// Where asynchronous work runs: a pool of worker threads for command bodies
// and delayed tasks, and threads of their own for long blocking transfers
// (streams, uploads, downloads) so a short command never waits behind one.
#pragma once
#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

class Runtime {
 public:
  explicit Runtime(unsigned worker_threads = 8);
  ~Runtime();  // waits for running work to finish
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  void spawn(std::function<void()> task);
  void spawn_long(std::function<void()> task);
  void after(std::chrono::milliseconds delay, std::function<void()> task);

  // Waits for everything spawned so far (tests).
  void drain();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
