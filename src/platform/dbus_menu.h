// A flat menu exported as a com.canonical.dbusmenu object, the menu format
// tray hosts read for a StatusNotifierItem. Main thread.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/outcome.h"

typedef struct _GDBusConnection GDBusConnection;

namespace corvane {

struct DbusMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
};

class DbusMenu {
 public:
  // Exports the menu at `path`; `on_clicked` gets the chosen item's id.
  // Fails when the object cannot be exported.
  static Outcome<std::unique_ptr<DbusMenu>> start(GDBusConnection* bus, const std::string& path,
                                                  std::vector<DbusMenuItem> items,
                                                  std::function<void(const std::string&)> on_clicked);
  ~DbusMenu();

  DbusMenu(const DbusMenu&) = delete;
  DbusMenu& operator=(const DbusMenu&) = delete;

  struct Impl;

 private:
  explicit DbusMenu(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
