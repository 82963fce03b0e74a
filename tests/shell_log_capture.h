// Helpers of the shell tests: the program's log lines ("level|text") for the
// length of a test, and a fresh temporary folder.
#pragma once
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvane::testing {

// Collects what the program logs through spdlog's default logger and provides throwaway folders.
// While a LogCapture lives, its sink sits beside the logger's other sinks and stores each line as
// level, bar and text. Tests declare it before the app, so that the app is gone before the sink is
// removed.
class LineSink : public spdlog::sinks::base_sink<std::mutex> {
 public:
  std::vector<std::string> lines() {
    // The base class holds this same mutex while it calls sink_it_, so sink_it_ must not lock it
    // again.
    std::lock_guard l(this->mutex_);
    return lines_;
  }

 protected:
  void sink_it_(const spdlog::details::log_msg& msg) override {
    lines_.push_back(std::string(spdlog::level::to_string_view(msg.level).data()) + "|" +
                     std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}

 private:
  std::vector<std::string> lines_;
};

class LogCapture {
 public:
  LogCapture() : sink_(std::make_shared<LineSink>()) {
    spdlog::default_logger()->sinks().push_back(sink_);
    // This level is global to spdlog: debug and trace lines never reach the sink.
    spdlog::set_level(spdlog::level::info);
  }
  // Removes by pointer, so only this capture's own sink goes.
  ~LogCapture() { std::erase(spdlog::default_logger()->sinks(), sink_); }
  std::vector<std::string> lines() { return sink_->lines(); }
  // The lines that contain `needle`.
  std::vector<std::string> matching(const std::string& needle) {
    std::vector<std::string> out;
    for (auto& l : lines())
      if (l.find(needle) != std::string::npos) out.push_back(l);
    return out;
  }

 private:
  std::shared_ptr<LineSink> sink_;
};

class TempDir {
 public:
  TempDir() {
    std::filesystem::create_directories(CORVANE_TEST_TMP);
    std::string tmpl = std::string(CORVANE_TEST_TMP) + "/shell-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, hence the writable buffer.
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
  }
  ~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace corvane::testing
