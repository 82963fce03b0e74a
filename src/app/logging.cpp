/*
 * Sets up spdlog's default logger once and sends the page's lines through it; lines logged before
 * that setup go to spdlog's own default logger on standard output.
 */
#include "app/logging.h"

#include <spdlog/cfg/env.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <mutex>
#include <string>

namespace corvane {

void init_logging() {
  // spdlog throws when a logger name is registered twice, so a repeated call must skip the
  // creation.
  static std::once_flag once;
  std::call_once(once, [] {
    spdlog::color_mode mode = spdlog::color_mode::automatic;
    if (const char* style = std::getenv("CORVANE_LOG_STYLE")) {
      std::string s = style;
      if (s == "always") mode = spdlog::color_mode::always;
      else if (s == "never") mode = spdlog::color_mode::never;
    }
    auto logger = spdlog::stderr_color_mt("corvane_desktop", mode);
    logger->set_pattern("%Y-%m-%dT%H:%M:%S.%e %^%l%$ %n: %v");
    spdlog::set_default_logger(logger);
    spdlog::set_level(spdlog::level::info);
    // Must follow set_level, which would overwrite the levels read from the environment.
    spdlog::cfg::load_env_levels();
  });
}

void log_frontend(std::string_view level, std::string_view message) {
  spdlog::level::level_enum lvl = spdlog::level::info;
  if (level == "error") lvl = spdlog::level::err;
  else if (level == "warn") lvl = spdlog::level::warn;
  else if (level == "info") lvl = spdlog::level::info;
  else if (level == "debug") lvl = spdlog::level::debug;
  // The message is an argument, not the format string, so braces in it print as they stand.
  spdlog::log(lvl, "[frontend] {}", message);
}

}  // namespace corvane
