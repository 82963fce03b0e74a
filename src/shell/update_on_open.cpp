// The start-up update check and its cool-down file, update_check.json.
#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shell/state_file.h"
#include "shell/update_check_state.h"
#include "shell/update_flow.h"

namespace corvane {
namespace {

// Whole seconds since 1970, or nothing for a clock set before it.
std::optional<std::int64_t> epoch_seconds(std::chrono::system_clock::time_point t) {
  // floor rounds down, so half a second before 1970 gives -1 and is refused; a truncating cast
  // would give 0 and let it through.
  auto secs = std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
  if (secs < 0) return std::nullopt;
  return secs;
}

}  // namespace

std::optional<std::string> update_check_path() { return state_file_path("update_check.json"); }

bool should_check_updates_on_open(std::chrono::system_clock::time_point now) {
  auto path = update_check_path();
  if (!path) return true;
  std::ifstream in(*path, std::ios::binary);
  if (!in) return true;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return true;
  auto state = read_text<UpdateCheckState>(text.str());  // also refuses text that is not UTF-8
  if (!state || state->last_check_epoch == 0) return true;
  auto secs = epoch_seconds(now);
  // With a stored time but a clock set before 1970 no age can be computed, and the check is
  // skipped.
  if (!secs) return false;
  std::uint64_t now_secs = static_cast<std::uint64_t>(*secs);
  // A stored time in the future counts as age 0, since the unsigned subtraction would otherwise
  // wrap to a huge age. With 100,000 stored, a clock at 182,799 still skips and one at 182,800
  // gives 82,800 and checks.
  std::uint64_t elapsed = now_secs > state->last_check_epoch ? now_secs - state->last_check_epoch : 0;
  return elapsed >= static_cast<std::uint64_t>(kUpdateCheckCooldownSeconds);
}

bool should_check_updates_on_open() { return should_check_updates_on_open(std::chrono::system_clock::now()); }

void record_update_check() {
  auto path = update_check_path();
  if (!path) return;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(*path).parent_path(), ec);
  // A clock before 1970 is stored as 0, which should_check_updates_on_open reads as no earlier
  // check.
  UpdateCheckState state{static_cast<std::uint64_t>(epoch_seconds(std::chrono::system_clock::now()).value_or(0))};
  std::string text;
  // An exception that left this function would also end the start-up task before its check runs.
  try {
    text = to_json_text(state);
  } catch (const std::exception& e) {
    spdlog::warn("Failed to serialize update-check state: {}", e.what());
    return;
  }
  if (Status written = write_state_file(*path, text); !written.ok())
    spdlog::warn("Failed to persist update-check timestamp: {}", written.error());
}

void startup_update_check(App app) {
  app.runtime.after(std::chrono::seconds(5), [app]() mutable {
    // Recorded before the check, so a failed check or a deferred update starts the cool-down too,
    // and the next start within 23 hours stays quiet.
    record_update_check();
    run_update_check(app, false);
  });
}

void schedule_update_check_on_open(App& app) {
  if (should_check_updates_on_open()) startup_update_check(app);
  else spdlog::info("Skipping on-open update check (within cooldown window)");
}

}  // namespace corvane
