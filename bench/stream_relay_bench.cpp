// Stream relay benchmark: one event stream of N blocks from the stand-in
// service, read by the `tasks_stream` command (through the dispatcher, the
// relay, the block parser and a payload emitted per event) and by
// `curl -N` (which only copies the bytes to /dev/null), side by side.
// Reports events per second and CPU time (user + system) of each reader,
// medians of the runs, and the ratios.
//
//   stream_relay_bench [--events N] [--runs R] [--chunk BYTES]
//
// The service and each reader run in processes of their own, so the CPU
// time `wait4` reports for a reader is that reader's alone.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"
#include "fake_service/routes_streams.h"
#include "platform/page_events.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell_double.h"

using namespace corvane;

namespace {

struct Options {
  std::size_t events = 100000;
  int runs = 5;
  std::size_t chunk = 16384;
};

struct Run {
  double seconds = 0;
  double cpu_seconds = 0;
  bool ok = false;
};

double seconds_of(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

// Runs `child` in a process of its own: wall time and its CPU time.
template <class F>
Run run_child(F child) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(child());
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// Counts the events instead of handing them to a page. One thread emits
// (the stream's own, where the blocks are cut), and the counts are read
// after it has ended, so each count is a plain load and store (no locked
// add on the relay's path).
class CountingShell : public testing::ShellDouble {
 public:
  Status emit(std::string_view event, std::string payload) override {
    if (event == page_events::tasks_change) {
      count.store(count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
      bytes.store(bytes.load(std::memory_order_relaxed) + payload.size(), std::memory_order_relaxed);
    }
    return Status::done();
  }
  std::atomic<std::size_t> count{0};
  std::atomic<std::size_t> bytes{0};
};

int relay_as_child(const std::string& url, std::size_t expected) {
  setenv("DESKTOP_BF_BASE_URL", url.c_str(), 1);
  AppState state;
  state.auth_token.set("bench");
  CountingShell shell;
  Runtime runtime(2);
  App app{state, shell, runtime};
  Dispatcher dispatcher(app, all_commands());
  std::atomic<bool> done{false};
  std::string answer;
  dispatcher.dispatch(Call{"tasks_stream", json{{"requestId", "bench"}}}, [&](bool, const std::string& text) {
    answer = text;
    done = true;
  });
  runtime.drain();
  if (answer != "null" || shell.count != expected) {
    std::fprintf(stderr, "relay: answer %s, %zu events of %zu\n", answer.c_str(), shell.count.load(), expected);
    return 1;
  }
  return 0;
}

int curl_as_child(const std::string& url) {
  int null = open("/dev/null", O_WRONLY);
  dup2(null, STDOUT_FILENO);
  std::string target = url + "/app/tasks/stream";
  execlp("curl", "curl", "-sSfN", "-H", "Accept: text/event-stream", "-H", "Authorization: Bearer bench",
         target.c_str(), static_cast<char*>(nullptr));
  return 127;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--events") opt.events = std::stoul(argv[i + 1]);
    else if (a == "--runs") opt.runs = std::stoi(argv[i + 1]);
    else if (a == "--chunk") opt.chunk = std::stoul(argv[i + 1]);
    else {
      std::fprintf(stderr, "usage: %s [--events N] [--runs R] [--chunk BYTES]\n", argv[0]);
      return 2;
    }
  }

  // The stand-in in a process of its own; it tells its port through a pipe.
  int port_pipe[2];
  if (pipe(port_pipe) != 0) return 1;
  std::string body = fake::repeated_events(
      opt.events, "change", R"({"id":"task-{n}","status":"in_progress","title":"Write the weekly report","rev":7})");
  pid_t service = fork();
  if (service == 0) {
    close(port_pipe[0]);
    fake::FakeService svc;
    fake::StreamScript script;
    script.steps = fake::chunk_steps(body, std::vector<std::size_t>(body.size() / opt.chunk + 1, opt.chunk));
    fake::serve_event_stream(svc, "GET", "/app/tasks/stream", script);
    int port = svc.port();
    if (write(port_pipe[1], &port, sizeof port) != sizeof port) _exit(1);
    pause();
    _exit(0);
  }
  close(port_pipe[1]);
  int port = 0;
  if (read(port_pipe[0], &port, sizeof port) != sizeof port) return 1;
  std::string url = "http://127.0.0.1:" + std::to_string(port);

  std::printf("%zu events, %.1f MiB of stream, chunks of %zu bytes, %d runs\n", opt.events,
              body.size() / 1048576.0, opt.chunk, opt.runs);
  std::vector<double> ours_wall, ours_cpu, curl_wall, curl_cpu;
  bool all_ok = true;
  run_child([&] { return curl_as_child(url); });  // warm-up
  for (int r = 0; r < opt.runs; ++r) {
    Run ours = run_child([&] { return relay_as_child(url, opt.events); });
    Run curl = run_child([&] { return curl_as_child(url); });
    all_ok = all_ok && ours.ok && curl.ok;
    ours_wall.push_back(ours.seconds);
    ours_cpu.push_back(ours.cpu_seconds);
    curl_wall.push_back(curl.seconds);
    curl_cpu.push_back(curl.cpu_seconds);
    std::printf("run %d: ours %.3f s (cpu %.3f s)%s, curl -N %.3f s (cpu %.3f s)%s\n", r + 1, ours.seconds,
                ours.cpu_seconds, ours.ok ? "" : " FAILED", curl.seconds, curl.cpu_seconds, curl.ok ? "" : " FAILED");
  }
  kill(service, SIGTERM);
  waitpid(service, nullptr, 0);

  double ow = median(ours_wall), oc = median(ours_cpu), cw = median(curl_wall), cc = median(curl_cpu);
  std::printf("\n| reader | events/s | CPU time | CPU per 1000 events |\n|---|---|---|---|\n");
  std::printf("| tasks_stream (relay) | %.0f | %.3f s | %.3f ms |\n", opt.events / ow, oc, oc * 1e6 / opt.events);
  std::printf("| curl -N | %.0f | %.3f s | %.3f ms |\n", opt.events / cw, cc, cc * 1e6 / opt.events);
  std::printf("\nours/curl: events per second %.2f, CPU time %.2f\n", cw / ow, oc / cc);
  return all_ok ? 0 : 1;
}
