// A key combination as the program names it ("CmdOrCtrl+Shift+C"), read
// once for every way of binding it (the X grab, the desktop portal).
#pragma once
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace corvane {

struct Accelerator {
  bool control = false, shift = false, alt = false, super = false;
  std::string key;  // as written, a single letter in lower case ("c", "F4", "space")
};

// Modifiers (any letter case): CmdOrCtrl, CommandOrControl, Ctrl, Control;
// Shift; Alt, Option; Super, Cmd, Command, Meta. Fails with "no key in
// "…"" or "unknown modifier "…"".
Outcome<Accelerator> parse_accelerator(std::string_view text);

}  // namespace corvane
