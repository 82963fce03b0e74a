// check_for_updates, check_update_available and install_update.
#include <spdlog/spdlog.h>

#include "app/app_info.h"
#include "shell/command_table.h"
#include "shell/update_flow.h"
#include "updater/update_settings.h"

namespace corvane {
namespace {

// The reply of check_update_available; new_version is set exactly when available is true.
struct UpdateAvailability {
  bool available = false;
  std::string current_version;
  std::optional<std::string> new_version;
  static constexpr std::string_view record_name = "UpdateAvailability";
  static constexpr auto fields() {
    return std::tuple{field("available", &UpdateAvailability::available),
                      field("current_version", &UpdateAvailability::current_version),
                      field("new_version", &UpdateAvailability::new_version)};
  }
};

// The updater's offer at this moment: nothing, an update, or an error text.
Outcome<std::optional<AvailableUpdate>> check_now(std::optional<Updater>& updater) {
  auto obtained = obtain_updater();
  if (!obtained) return obtained.failure();
  // The updater is handed to the caller, so that install_update can install with the same settings
  // that made the offer.
  updater.emplace(std::move(*obtained));
  return updater->check();
}

Result check_for_updates(App& app) {
  // The flow waits on the network and on a dialog, so it runs as a task with its own copy of app.
  // The command returns null before the outcome is known; the user learns it from the dialogs.
  app.runtime.spawn([app]() mutable { run_update_check(app, true); });
  return Result::null();
}

Result check_update_available(App&) {
  std::optional<Updater> updater;
  auto offer = check_now(updater);
  if (!offer) return offer.failure();
  // An empty offer carries no version, so the current one comes from kAppVersion, the same value
  // app_updater_settings gives the updater.
  if (!offer->has_value()) return Result::of(UpdateAvailability{false, std::string(kAppVersion), std::nullopt});
  return Result::of(UpdateAvailability{true, (*offer)->current_version, (*offer)->version});
}

Result install_update(App& app) {
  std::optional<Updater> updater;
  // Checks afresh instead of taking a version from the page, so what gets installed is what the
  // server offers now, which may differ from an earlier check_update_available answer.
  auto offer = check_now(updater);
  if (!offer) return offer.failure();
  if (!offer->has_value()) return Result::error("No update available");
  const AvailableUpdate& update = **offer;
  spdlog::info("Installing update {} from Settings\u2026", update.version);
  if (Status installed = updater->download_and_install(update); !installed.ok()) return installed.failure();
  spdlog::info("Update installed; restarting into new version");
  app.shell.restart();
  // The restart ends this process; should the shell return first, the page
  // gets null rather than a call that never settles.
  return Result::null();
}

}  // namespace

std::vector<Command> update_commands() {
  // The two async commands do their network work inside the call, while check_for_updates only
  // spawns a task.
  return {
      command<&check_for_updates>("check_for_updates", Kind::sync),
      command<&check_update_available>("check_update_available", Kind::async),
      command<&install_update>("install_update", Kind::async),
  };
}

}  // namespace corvane
