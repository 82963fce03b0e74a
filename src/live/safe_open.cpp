/*
 * Decides from a file's name alone whether the desktop opens it or only shows it. open_or_reveal
 * asks looks_executable, which compares the lowercased name with a fixed list of endings; the path
 * and the file's content are not examined.
 */
#include "live/safe_open.h"

#include <spdlog/spdlog.h>

#include <array>

#include "platform/unicode_text.h"

namespace corvane {
namespace {

// Endings that run something when opened: macOS, Unix shell, Windows and
// Java ones, then the Linux desktop's own launchers.
constexpr std::array<std::string_view, 42> kExecutableEndings = {
    ".command", ".terminal", ".app", ".workflow", ".action", ".scpt", ".scptd", ".applescript", ".osascript",
    ".prefpane", ".pkg", ".mpkg", ".dmg", ".sh", ".bash", ".zsh", ".ksh", ".csh", ".run", ".bin",
    ".exe", ".bat", ".cmd", ".com", ".msi", ".msp", ".scr", ".ps1", ".psm1", ".vbs",
    ".vbe", ".js", ".jse", ".wsf", ".wsh", ".hta", ".cpl", ".lnk", ".reg", ".jar",
    ".desktop", ".appimage",
};

// The length test comes first because a shorter name would make the unsigned subtraction wrap and
// substr throw.
bool ends_with(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && s.substr(s.size() - end.size()) == end;
}

}  // namespace

bool looks_executable(std::string_view file_name) {
  // The listed endings are all lowercase, so "Setup.EXE" matches only once lowered. Just the end
  // counts: "a.pdf.exe" matches, "a.exe.pdf" does not.
  std::string lower = unicode_lower(file_name);
  for (auto end : kExecutableEndings)
    if (ends_with(lower, end)) return true;
  return false;
}

Outcome<std::string> open_or_reveal(Shell& shell, const std::string& path, std::string_view file_name) {
  if (looks_executable(file_name)) {
    spdlog::warn("Refusing to auto-launch potentially executable file; revealing instead: {}", file_name);
    // A failed reveal is returned as an error and never falls back to opening.
    if (Status shown = shell.reveal_path(path); !shown.ok()) return fail("Failed to reveal file: " + shown.error());
    return std::string("revealed");
  }
  if (Status opened = shell.open_path(path); !opened.ok()) return fail("Failed to open file: " + opened.error());
  return std::string("opened");
}

}  // namespace corvane
