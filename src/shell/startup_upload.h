// The first launch's command-line upload paths, handed to the page once it
// has had time to start.
#pragma once
#include <chrono>
#include <string>
#include <vector>

#include "shell/command.h"

namespace corvane {

inline constexpr std::chrono::milliseconds kStartupUploadDelay{1500};

// A background task: after the delay, emits "bf-vaultry-cli-upload" with the
// paths unchanged and in order. `app` is copied into the task.
void emit_startup_cli_upload(App app, std::vector<std::string> paths);

}  // namespace corvane
