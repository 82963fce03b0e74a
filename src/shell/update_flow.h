// Update checks: the start-up check with its cool-down, and the check-and-
// offer flow shared with check_for_updates.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "shell/command.h"

namespace corvane {

// A start-up check runs when the last one is at least this old (23 hours).
inline constexpr std::int64_t kUpdateCheckCooldownSeconds = 82'800;

// setup_app: starts the on-open check when the cool-down has passed, else
// logs that it is skipped.
void schedule_update_check_on_open(App& app);

// "<home>/.brindlefox/update_check.json", or nothing without a home folder.
std::optional<std::string> update_check_path();

// Whether the cool-down since the time in update_check.json has passed at
// `now`; a missing or unreadable file or a zero time means it has.
bool should_check_updates_on_open(std::chrono::system_clock::time_point now);
bool should_check_updates_on_open();

// Writes the current time to update_check.json; failures are logged.
void record_update_check();

// The start-up check: waits 5 s, records the time, checks without being asked.
void startup_update_check(App app);

// Checks and offers an update in a dialog; `interactive` also shows the
// outcomes of a check that finds nothing or fails.
void run_update_check(App& app, bool interactive);

}  // namespace corvane
