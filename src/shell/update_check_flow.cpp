// The check-and-offer flow of the start-up check and of check_for_updates.
#include <spdlog/spdlog.h>

#include "shell/update_flow.h"
#include "updater/update_settings.h"

namespace corvane {

// Runs in stages and returns at the first that fails or yields nothing: get the updater, check,
// ask, install, restart. Failures are logged in both modes; before the question, only an
// interactive run also shows them.
void run_update_check(App& app, bool interactive) {
  auto show = [&](const std::string& title, const std::string& message, DialogKind kind) {
    app.shell.show_message(MessageDialog{title, message, kind});
  };

  auto updater = obtain_updater();
  if (!updater) {
    spdlog::error("Updater unavailable: {}", updater.error());
    if (interactive) show("Check for Updates", "Could not check for updates: " + updater.error(), DialogKind::error);
    return;
  }
  auto checked = updater->check();
  if (!checked) {
    spdlog::error("Update check failed: {}", checked.error());
    if (interactive) show("Check for Updates", "Could not check for updates: " + checked.error(), DialogKind::error);
    return;
  }
  // The result has two layers: the outer one says whether the check worked, the inner one whether
  // it found an update. Both are tested before the double dereference below.
  if (!checked->has_value()) {
    spdlog::info("No update available (on latest version)");
    if (interactive) show("Check for Updates", "You're on the latest version.", DialogKind::info);
    return;
  }

  // Refers into `checked`, which must therefore live until the install is done.
  const AvailableUpdate& update = **checked;
  spdlog::info("Update available: {} (current {})", update.version, update.current_version);
  bool accepted = app.shell.ask(QuestionDialog{
      "Update available",
      "Version " + update.version + " is available (you have " + update.current_version +
          "). Update now? The app will restart to finish.",
      "Update", "Later"});
  if (!accepted) {
    spdlog::info("User deferred update to {}", update.version);
    return;
  }

  spdlog::info("Downloading and installing update {}\u2026", update.version);
  if (Status installed = updater->download_and_install(update); !installed.ok()) {
    spdlog::error("Update download/install failed: {}", installed.error());
    // Shown even when not interactive, because by now the user has accepted the update and expects
    // a result.
    show("Update failed", "The update could not be installed: " + installed.error() + "\n\nPlease try again later.",
         DialogKind::error);
    return;
  }
  spdlog::info("Update installed; restarting into new version");
  // Reached only after a successful install, so the restart starts the replaced program file.
  app.shell.restart();
}

}  // namespace corvane
