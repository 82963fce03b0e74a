// A recording double of the desktop shell for native tests.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"

namespace corvane::testing {

struct EmittedEvent {
  std::string event;
  std::string payload;  // JSON text
};

class ShellDouble : public Shell {
 public:
  // Scripted behaviour.
  Status tray_result;
  Status shortcut_result;
  Status open_result;  // of open_url, open_path and reveal_path
  std::optional<std::string> app_data;  // app_data_dir() answer
  std::vector<std::string> deep_links;
  bool answer_questions = false;        // ask() answer

  Status emit(std::string_view event, const std::string& payload) override {
    std::lock_guard l(m_);
    events_.push_back({std::string(event), payload});
    cv_.notify_all();
    return Status::done();
  }
  void show_main_window() override { record("show"); }
  void hide_main_window() override { record("hide"); }
  void focus_main_window() override { record("focus"); }
  void unminimize_main_window() override { record("unminimize"); }
  Status set_up_tray(TraySpec spec) override {
    record("tray");
    if (!tray_result.ok()) return tray_result;
    std::lock_guard l(m_);
    tray_ = std::move(spec);
    return Status::done();
  }
  Status register_shortcut(const std::string& accel, std::function<void(bool)> h) override {
    record("shortcut " + accel);
    if (!shortcut_result.ok()) return shortcut_result;
    std::lock_guard l(m_);
    shortcut_ = std::move(h);
    return Status::done();
  }
  Status notify(const std::string& title, const std::string& body) override {
    record("notify " + title + ": " + body);
    return Status::done();
  }
  void show_message(const MessageDialog& d) override { record("message " + d.title + ": " + d.message); }
  bool ask(const QuestionDialog& d) override {
    record("ask " + d.title + ": " + d.message);
    return answer_questions;
  }
  Status open_url(const std::string& url) override {
    record("open_url " + url);
    return open_result;
  }
  Status open_path(const std::string& path) override {
    record("open " + path);
    return open_result;
  }
  Status reveal_path(const std::string& path) override {
    record("reveal " + path);
    return open_result;
  }
  std::optional<std::string> app_data_dir() override { return app_data; }
  std::vector<std::string> current_deep_links() override { return deep_links; }
  void exit(int code) override { record("exit " + std::to_string(code)); }
  void restart() override { record("restart"); }

  std::vector<EmittedEvent> events() const {
    std::lock_guard l(m_);
    return events_;
  }
  std::vector<EmittedEvent> events_named(const std::string& name) const {
    std::lock_guard l(m_);
    std::vector<EmittedEvent> out;
    for (const auto& e : events_)
      if (e.event == name) out.push_back(e);
    return out;
  }
  // Waits until at least `count` events named `name` were emitted.
  bool wait_for_events(const std::string& name, std::size_t count, int timeout_ms = 5000) const {
    std::unique_lock l(m_);
    return cv_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] {
      std::size_t n = 0;
      for (const auto& e : events_) n += e.event == name;
      return n >= count;
    });
  }
  std::vector<std::string> actions() const {
    std::lock_guard l(m_);
    return actions_;
  }
  void clear() {
    std::lock_guard l(m_);
    events_.clear();
    actions_.clear();
  }
  TraySpec tray() const {
    std::lock_guard l(m_);
    return tray_;
  }
  std::function<void(bool)> shortcut() const {
    std::lock_guard l(m_);
    return shortcut_;
  }

 private:
  void record(std::string a) {
    std::lock_guard l(m_);
    actions_.push_back(std::move(a));
    cv_.notify_all();
  }
  mutable std::mutex m_;
  mutable std::condition_variable cv_;
  std::vector<EmittedEvent> events_;
  std::vector<std::string> actions_;
  TraySpec tray_;
  std::function<void(bool)> shortcut_;
};

}  // namespace corvane::testing
