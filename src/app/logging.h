// The program's log: logger "corvane_desktop" on standard error, its level
// from SPDLOG_LEVEL (default info) and its colour style from
// CORVANE_LOG_STYLE ("always", "never" or "auto", the default).
#pragma once
#include <string_view>

namespace corvane {

void init_logging();

// A line of the page's own log: "[frontend] {message}" at the level named
// exactly "error", "warn", "info" or "debug" (anything else: info).
void log_frontend(std::string_view level, std::string_view message);

}  // namespace corvane
