// A system-wide shortcut through the desktop portal's GlobalShortcuts
// interface: the Wayland way, where no program may grab keys itself. A
// session is created, the shortcut is bound with its preferred trigger, and
// the portal's Activated / Deactivated signals become presses and releases.
// Runs on the thread whose main context was the default at `start` (the
// main thread).
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "base/outcome.h"

namespace corvane {

// "CmdOrCtrl+Shift+C" -> "CTRL+SHIFT+c", the portal's trigger notation;
// "" when a part is not understood.
std::string portal_trigger(const std::string& accelerator);

class GlobalShortcutsPortal {
 public:
  // Checks that the portal offers the interface and starts binding `id`.
  // Fails when the portal cannot be used; a refusal later (the user
  // declined, the portal failed) reaches `on_log`.
  static Outcome<std::unique_ptr<GlobalShortcutsPortal>> start(const std::string& id, const std::string& description,
                                                               const std::string& accelerator,
                                                               std::function<void(bool pressed)> on_shortcut,
                                                               std::function<void(const std::string&)> on_log);
  ~GlobalShortcutsPortal();

  // True once the portal has confirmed the binding.
  bool bound() const;

  GlobalShortcutsPortal(const GlobalShortcutsPortal&) = delete;
  GlobalShortcutsPortal& operator=(const GlobalShortcutsPortal&) = delete;

  struct Impl;

 private:
  explicit GlobalShortcutsPortal(std::shared_ptr<Impl> impl);
  std::shared_ptr<Impl> impl_;
};

}  // namespace corvane
