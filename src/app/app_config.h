// The configuration the shell runs the page under, fixed when the program is
// built: the product, the one window, the deep-link schemes.
#pragma once
#include <string>
#include <vector>

namespace corvane {

struct WindowConfig {
  std::string label = "main";
  std::string page = "index.html";
  std::string title = "Corvane Desktop";
  int width = 1100, height = 750;          // inner size, logical pixels
  int min_width = 800, min_height = 600;   // no maximum
  bool resizable = true, maximizable = true, minimizable = true, closable = true;
  bool decorations = true, centered = true, visible = true, focused = true;
  bool file_drop = true;
};

struct AppConfig {
  std::string product_name = "Corvane Desktop";
  std::string package_name = "corvane-desktop";
  std::string description = "Corvane Desktop App — file-to-Vaultry and task-to-agent";
  // Names the per-user data folder and the single-instance guard's bus name.
  std::string identifier = "com.corvane.desktop";
  WindowConfig window;
  std::vector<std::string> deep_link_schemes = {"brindlefox", "corvane"};
};

}  // namespace corvane
