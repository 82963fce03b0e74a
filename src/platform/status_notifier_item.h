// The tray icon as a StatusNotifierItem of our own on the session bus, with
// its menu exported as a com.canonical.dbusmenu object. Unlike an
// AppIndicator, the item tells a left click (Activate) from the menu, so a
// left click can show the window. The GTK backend hands it the icon as ARGB
// pixmaps and reacts to its callbacks; everything runs on the thread whose
// main context was the default when `start` was called (the main thread).
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/outcome.h"

namespace corvane {

struct IconPixmap {
  int width = 0;
  int height = 0;
  std::string argb;  // ARGB32 pixels in network byte order, width * height * 4 bytes
};

struct StatusNotifierMenuItem {
  std::string id;
  std::string label;
  bool enabled = true;
};

struct StatusNotifierSpec {
  std::string id;     // the item's Id: the application id
  std::string title;  // Title, and the tooltip's title
  std::vector<IconPixmap> icons;
  std::vector<StatusNotifierMenuItem> menu;
  std::function<void()> on_activate;            // a left click on the icon
  std::function<void()> on_secondary_activate;  // a middle click
  std::function<void(int x, int y)> on_context_menu;
  std::function<void(const std::string& item_id)> on_menu;  // a menu item chosen
  std::function<void(const std::string& line)> on_log;      // what happened with the watcher
};

class StatusNotifierItem {
 public:
  // Exports the item and its menu on the session bus and registers it with
  // the StatusNotifierWatcher, now or whenever a watcher appears later (a
  // panel restarted). Fails when the item cannot be exported at all.
  // `waiting` is set when no watcher is on the bus yet.
  static Outcome<std::unique_ptr<StatusNotifierItem>> start(StatusNotifierSpec spec, bool& waiting);
  ~StatusNotifierItem();

  // True while the current watcher has accepted the item.
  bool registered() const;
  // The well-known bus name the item owns ("org.kde.StatusNotifierItem-<pid>-1").
  const std::string& bus_name() const;

  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  struct Impl;

 private:
  explicit StatusNotifierItem(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace corvane
