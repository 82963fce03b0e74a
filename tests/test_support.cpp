#include "test_support.h"

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/user_dirs.h"

namespace corvane::testing {

namespace fs = std::filesystem;

LogText::LogText(const std::string& pattern) : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
  sink_->set_pattern(pattern);
  spdlog::default_logger()->sinks().push_back(sink_);
}

LogText::~LogText() {
  auto& sinks = spdlog::default_logger()->sinks();
  // The sink writes into out_, so it has to leave the logger before this object's stream is
  // destroyed.
  sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
}

std::string LogText::text() {
  sink_->flush();
  return out_.str();
}

bool LogText::has(const std::string& line) { return text().find(line + "\n") != std::string::npos; }

std::string make_temp_dir(const std::string& prefix) {
  fs::create_directories(CORVANE_TEST_TMP);
  std::string t = std::string(CORVANE_TEST_TMP) + "/" + prefix + "-XXXXXX";
  // mkdtemp replaces the six X's in place, so t holds the real folder name afterwards.
  if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
  return t;
}

std::string fresh_state_dir() {
  static const std::string home = make_temp_dir("home");
  setenv("HOME", home.c_str(), 1);
  auto actual = home_dir();
  // This guards the remove_all below: a home outside the test folder is never emptied.
  if (!actual || actual->rfind(CORVANE_TEST_TMP, 0) != 0) return "";
  std::string state = *actual + "/.brindlefox";
  fs::remove_all(state);
  return state;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

SignedInApp::SignedInApp() {
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  app.state.auth_token.set("tok");
}

void SignedInApp::answer(const std::string& method, int status, std::string body, std::string type) {
  svc.on(method, ".*", [this, status, body, type](const httplib::Request& req, httplib::Response& res) {
    {
      std::lock_guard l(m_);
      targets_.push_back(req.target);
    }
    res.status = status;
    res.set_content(body, type);
  });
}

std::string SignedInApp::last_target() {
  std::lock_guard l(m_);
  return targets_.empty() ? "" : targets_.back();
}

}  // namespace corvane::testing
