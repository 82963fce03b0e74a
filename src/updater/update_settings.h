// The program's updater: the endpoint on the service's host, the built-in
// public key and the running version.
#pragma once
#include <optional>
#include <string>

#include "updater/updater.h"

namespace corvane {

// "<base URL>/desktop-updates/{{target}}-{{arch}}.json", the key the program
// was built with, the version "0.3.16" and the running program's file.
UpdaterSettings app_updater_settings();

// The updater for those settings, or why there is none.
Outcome<Updater> obtain_updater();

// Tests: another key and another file to replace (nothing: the built-in ones).
struct UpdaterOverrides {
  std::optional<std::string> public_key;
  std::optional<std::string> install_path;
  std::optional<std::size_t> max_package_bytes;
};
void set_updater_overrides(UpdaterOverrides overrides);

}  // namespace corvane
