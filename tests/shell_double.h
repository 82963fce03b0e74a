// A recording double of the desktop shell for native tests.
#pragma once
#include <chrono>
#include <condition_variable>
#include <map>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell.h"

namespace corvane::testing {

// Stands in for the desktop shell by writing down what the program asks of it and answering from
// fields the test sets beforehand. Window, tray, dialog and store calls go as text lines into one
// list, emitted events into another, so the order between an action and an event is not kept. One
// mutex guards everything recorded, and a condition variable lets a test wait for events emitted
// on another thread. The scripted fields are outside that mutex, so set them before the code under
// test starts using them.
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
  // While this holds nothing, the program is told there is no data folder, which is a case of its
  // own and differs from an empty path.
  std::optional<std::string> app_data;  // app_data_dir() answer
  std::vector<std::string> deep_links;
  bool answer_questions = false;        // ask() answer
  // The page's plug-in calls.
  bool dialog_answer = false;                              // present_dialog() answer
  std::optional<std::vector<std::string>> chosen_files;    // choose_files() answer; nothing: cancelled
  Status store_result;                                     // of every store call
  // Read and written without the mutex, unlike the recorded lists, so a test should look at it
  // only when no store call can be running.
  std::map<std::string, std::string> store;

  // Bumped by a test to stand for a new load of the page.
  std::atomic<std::uint64_t> generation{0};
  std::uint64_t page_generation() const override { return generation.load(); }

  // Leaves no line in actions(). A subclass that overrides this to fail also bypasses the event
  // list, so it has to keep its own record if the test needs one.
  Status emit(std::string_view event, std::string payload) override {
    std::lock_guard l(m_);
    events_.push_back({std::string(event), std::move(payload)});
    cv_.notify_all();
    return Status::done();
  }
  void show_main_window() override { record("show"); }
  void hide_main_window() override { record("hide"); }
  void focus_main_window() override { record("focus"); }
  void unminimize_main_window() override { record("unminimize"); }
  // The attempt is recorded before the scripted result is looked at, so a failing set-up still
  // shows as "tray" in actions() while tray_ keeps its former value. record() takes the mutex
  // itself, so it must be called before the lock below.
  Status set_up_tray(TraySpec spec) override {
    record("tray");
    if (!tray_result.ok()) return tray_result;
    std::lock_guard l(m_);
    tray_ = std::move(spec);
    return Status::done();
  }
  // Keeps the handler so that a test can play the key: shortcut()(true) is a press,
  // shortcut()(false) a release. On a scripted failure the line is recorded but no handler is
  // stored.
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

  // The answer arrives on the caller's thread before this returns. The inner block drops the mutex
  // first, because the callback may emit or record, and locking the same mutex again would
  // deadlock.
  void present_dialog(const PageDialog& d, std::function<void(bool)> done) override {
    record(std::string(d.question ? "page ask " : "page message ") + d.title + ": " + d.message);
    {
      std::lock_guard l(m_);
      page_dialogs_.push_back(d);
    }
    done(dialog_answer);
  }
  void choose_files(const FileDialog& d, std::function<void(std::optional<std::vector<std::string>>)> done) override {
    record("choose " + d.title);
    {
      std::lock_guard l(m_);
      file_dialogs_.push_back(d);
    }
    done(chosen_files);
  }
  void start_window_drag() override { record("drag"); }
  // Three outcomes are kept apart: a scripted failure, a success holding nothing for an unknown
  // key, and a success holding the value, which may be an empty string.
  void store_get(const std::string& key, std::function<void(Outcome<std::optional<std::string>>)> done) override {
    record("store get " + key);
    if (!store_result.ok()) return done(store_result.failure());
    auto it = store.find(key);
    done(it == store.end() ? std::optional<std::string>() : std::optional<std::string>(it->second));
  }
  // Only the key goes into the action line; a test that cares about the value reads `store`. A
  // scripted failure leaves the map as it was.
  void store_set(const std::string& key, const std::string& value, std::function<void(Status)> done) override {
    record("store set " + key);
    if (store_result.ok()) store[key] = value;
    done(store_result);
  }
  // Erasing a key that is not there still reports store_result, so deleting twice succeeds twice.
  void store_delete(const std::string& key, std::function<void(Status)> done) override {
    record("store delete " + key);
    if (store_result.ok()) store.erase(key);
    done(store_result);
  }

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
    // The count covers events emitted before the wait began, so an early event is not missed. The
    // condition is checked again on every wake-up, and the result is false if the time runs out
    // first.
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
  // Forgets only events and actions. The tray, the shortcut handler, the recorded dialogs and the
  // scripted answers stay, so a test can clear the noise of set-up and go on using what was set
  // up.
  void clear() {
    std::lock_guard l(m_);
    events_.clear();
    actions_.clear();
  }
  TraySpec tray() const {
    std::lock_guard l(m_);
    return tray_;
  }
  // Returns a copy so that the handler runs after the lock is released; the handler itself calls
  // back into this double.
  std::function<void(bool)> shortcut() const {
    std::lock_guard l(m_);
    return shortcut_;
  }
  std::vector<PageDialog> page_dialogs() const {
    std::lock_guard l(m_);
    return page_dialogs_;
  }
  std::vector<FileDialog> file_dialogs() const {
    std::lock_guard l(m_);
    return file_dialogs_;
  }

 private:
  // Must not be called with m_ held, since the mutex is not recursive.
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
  std::vector<PageDialog> page_dialogs_;
  std::vector<FileDialog> file_dialogs_;
};

}  // namespace corvane::testing
