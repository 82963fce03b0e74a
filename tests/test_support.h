// Helpers several native tests share: the program's log lines for the length
// of a test, private temporary folders and whole-file reads and writes, and a
// signed-in application talking to its own stand-in service.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"
#include "test_app.h"

namespace spdlog::sinks {
class sink;
}

namespace corvane::testing {

// The log lines written while it lives, by default as "level|text" a line.
class LogText {
 public:
  explicit LogText(const std::string& pattern = "%l|%v");
  ~LogText();
  LogText(const LogText&) = delete;
  LogText& operator=(const LogText&) = delete;

  std::string text();
  // Whether `line` stands in the log with a line break right after it.
  bool has(const std::string& line);

 private:
  std::ostringstream out_;
  std::shared_ptr<spdlog::sinks::sink> sink_;
};

// A new folder "{prefix}-XXXXXX" under the build's test folder; throws when
// none can be made.
std::string make_temp_dir(const std::string& prefix);

// The home folder is read once per process, so every test of a process shares
// one temporary home and starts with its .brindlefox emptied. Empty when the
// home in use is not that test folder.
std::string fresh_state_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);

// A signed-in application against its own stand-in service. The service is
// made first, so it is still there while the application waits for its tasks.
struct SignedInApp {
  SignedInApp();

  // Answers `method` on every path with a canned answer, keeping the raw
  // request target (the recorded path is the decoded one).
  void answer(const std::string& method, int status, std::string body, std::string type = "application/json");
  std::string last_target();

  fake::FakeService svc;
  TestApp app;

 private:
  std::mutex m_;
  std::vector<std::string> targets_;
};

// The same as a test fixture.
class SignedInTest : public ::testing::Test, public SignedInApp {};

}  // namespace corvane::testing
