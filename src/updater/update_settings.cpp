/*
 * Builds the updater's settings from built-in values and lays the overrides, shared state behind a
 * mutex, on top. Overrides must be set before obtain_updater, since an Updater keeps the settings
 * it was created with.
 */
#include "updater/update_settings.h"

#include <mutex>

#include "app/app_info.h"
#include "service/base_url.h"

namespace corvane {
namespace {

std::mutex overrides_mutex;
UpdaterOverrides overrides;

}  // namespace

void set_updater_overrides(UpdaterOverrides o) {
  std::lock_guard lock(overrides_mutex);
  overrides = std::move(o);
}

UpdaterSettings app_updater_settings() {
  UpdaterSettings s;
  // The placeholders stay in the text here; Updater::create fills them in.
  s.endpoint = api_url("/desktop-updates/{{target}}-{{arch}}.json");
  s.public_key = CORVANE_UPDATER_PUBKEY;
  s.current_version = std::string(kAppVersion);
  std::lock_guard lock(overrides_mutex);
  // Each override counts only when set, so the others keep the values above.
  if (overrides.public_key) s.public_key = *overrides.public_key;
  if (overrides.install_path) s.install_path = *overrides.install_path;
  if (overrides.max_package_bytes) s.max_package_bytes = *overrides.max_package_bytes;
  return s;
}

Outcome<Updater> obtain_updater() { return Updater::create(app_updater_settings()); }

}  // namespace corvane
