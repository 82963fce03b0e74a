// Upload benchmark: one large file sent to a local sink as a multipart body,
// by our upload path and by `curl -F` on the same file, side by side.
// Reports throughput (median of the runs), the ratio, and the peak resident
// memory of each sender, measured in a process of its own, next to the same
// sender's peak for a 1 MiB file (so growth with the file size shows).
//
//   upload_bench [--size-mib N] [--runs R] [--dir DIR]
//
// Files up to the store's 500 MB limit go through the whole command body
// (local checks, content type, progress); larger ones through the request
// step it uses, which is where the bytes move.
#include <fcntl.h>
#include <httplib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "live/vaultry_upload.h"
#include "platform/content_type.h"

using namespace corvane;

namespace {

struct Run {
  double seconds = 0;
  long peak_rss_kib = 0;
  bool ok = false;
};

// The sender as a child process: wall time and its own peak resident memory.
Run run_child(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Run r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peak_rss_kib = usage.ru_maxrss;
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

// The child side of "ours": upload one file to `url`.
int upload_as_child(const std::string& url, const std::string& path) {
  setenv("DESKTOP_BF_BASE_URL", url.c_str(), 1);
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return 2;
  if (static_cast<std::uint64_t>(st.st_size) <= kMaxUploadBytes) {
    auto result = upload_files("bench", {path}, [](const UploadProgressPayload&) {});
    if (!result.ok) std::fprintf(stderr, "%s\n", result.failed.at(0).error.c_str());
    return result.ok ? 0 : 1;
  }
  std::string name = local_file_name(path);
  auto r = post_file("bench", path, name, content_type_for_name(name));
  if (!r) std::fprintf(stderr, "%s\n", r.error().c_str());
  return r ? 0 : 1;
}

void make_file(const std::string& path, std::uint64_t bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::vector<std::uint64_t> block((1 << 20) / sizeof(std::uint64_t));
  std::mt19937_64 rng(42);
  for (std::uint64_t written = 0; written < bytes;) {
    for (auto& w : block) w = rng();
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes - written, 1 << 20));
    std::fwrite(block.data(), 1, n, f);
    written += n;
  }
  std::fclose(f);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--child") return upload_as_child(argv[2], argv[3]);

  std::uint64_t size_mib = 1024;
  int runs = 3;
  std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string k = argv[i];
    if (k == "--size-mib") size_mib = std::stoull(argv[i + 1]);
    else if (k == "--runs") runs = std::stoi(argv[i + 1]);
    else if (k == "--dir") dir = argv[i + 1];
  }

  // The sink: reads every byte of the file part and keeps none of them.
  httplib::Server sink;
  std::atomic<std::uint64_t> received{0};
  sink.Post("/desktop/vaultry/upload",
            [&](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
              std::uint64_t n = 0;
              read([](const httplib::MultipartFormData&) { return true; },
                   [&](const char*, size_t len) {
                     n += len;
                     return true;
                   });
              received = n;
              res.set_content(R"({"ok":true,"files":[{"id":"bench","file_size":)" + std::to_string(n) + "}]}",
                              "application/json");
            });
  sink.set_payload_max_length(std::numeric_limits<size_t>::max());
  int port = sink.bind_to_any_port("127.0.0.1");
  std::thread server([&] { sink.listen_after_bind(); });
  while (!sink.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::string url = "http://127.0.0.1:" + std::to_string(port);

  std::string self = "/proc/self/exe";
  char exe[4096] = {};
  if (readlink(self.c_str(), exe, sizeof exe - 1) > 0) self = exe;

  std::string big = dir + "/corvane-upload-bench-" + std::to_string(getpid()) + ".bin";
  std::string small = dir + "/corvane-upload-bench-" + std::to_string(getpid()) + "-small.bin";
  const std::uint64_t bytes = size_mib << 20;
  std::printf("writing %llu MiB to %s\n", static_cast<unsigned long long>(size_mib), big.c_str());
  make_file(big, bytes);
  make_file(small, 1 << 20);

  auto ours = [&](const std::string& path) { return run_child({self, "--child", url, path}); };
  auto curl = [&](const std::string& path) {
    return run_child({"curl", "-sS", "-f", "-o", "/dev/null", "-H", "Authorization: Bearer bench", "-H", "Expect:",
                      "-F", "files=@" + path + ";type=application/octet-stream", url + "/desktop/vaultry/upload"});
  };

  // Warm the page cache so both senders read the file from memory.
  ours(big);
  std::vector<double> ours_mibs, curl_mibs;
  long ours_rss = 0, curl_rss = 0;
  bool all_ok = true;
  for (int i = 0; i < runs; ++i) {
    for (int which = 0; which < 2; ++which) {
      received = 0;
      Run r = which == 0 ? ours(big) : curl(big);
      bool ok = r.ok && received.load() == bytes;
      all_ok &= ok;
      double mibs = static_cast<double>(size_mib) / r.seconds;
      (which == 0 ? ours_mibs : curl_mibs).push_back(mibs);
      (which == 0 ? ours_rss : curl_rss) = std::max(which == 0 ? ours_rss : curl_rss, r.peak_rss_kib);
      std::printf("run %d %-5s %8.1f MiB/s  peak RSS %6ld KiB  %s\n", i + 1, which == 0 ? "ours" : "curl", mibs,
                  r.peak_rss_kib, ok ? "ok" : "FAILED");
    }
  }
  Run ours_small = ours(small), curl_small = curl(small);

  double o = median(ours_mibs), c = median(curl_mibs);
  std::printf("\nfile %llu MiB, %d runs, medians\n", static_cast<unsigned long long>(size_mib), runs);
  std::printf("  ours  %8.1f MiB/s   peak RSS %6ld KiB (1 MiB file: %6ld KiB)\n", o, ours_rss, ours_small.peak_rss_kib);
  std::printf("  curl  %8.1f MiB/s   peak RSS %6ld KiB (1 MiB file: %6ld KiB)\n", c, curl_rss, curl_small.peak_rss_kib);
  std::printf("  throughput ours/curl %.2f, peak RSS ours/curl %.2f\n", o / c,
              static_cast<double>(ours_rss) / static_cast<double>(curl_rss));

  std::remove(big.c_str());
  std::remove(small.c_str());
  sink.stop();
  server.join();
  return all_ok && ours_small.ok && curl_small.ok ? 0 : 1;
}
