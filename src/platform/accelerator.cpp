/*
 * Turns a written key combination into modifier flags and one key. The text is cut at each "+",
 * the last part becomes the key, and every part before it must be a known modifier, or parsing
 * fails. Order and repetition of modifiers make no difference, since each one only sets a flag.
 */
#include "platform/accelerator.h"

#include <vector>

namespace corvane {
namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Keeps empty parts and returns at least one: "Ctrl+C" gives "Ctrl" and "C", "Ctrl+" gives "Ctrl"
// and "", and "" gives one empty part. The caller's use of back() relies on this.
std::vector<std::string_view> split_on_plus(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start));
    if (plus == std::string_view::npos) return parts;
    start = plus + 1;
  }
}

}  // namespace

Outcome<Accelerator> parse_accelerator(std::string_view text) {
  std::vector<std::string_view> parts = split_on_plus(text);
  if (parts.back().empty()) return fail("no key in \"" + std::string(text) + "\"");
  Accelerator a;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string m = ascii_lower(parts[i]);
    if (m == "cmdorctrl" || m == "commandorcontrol" || m == "ctrl" || m == "control") a.control = true;
    else if (m == "shift") a.shift = true;
    else if (m == "alt" || m == "option") a.alt = true;
    else if (m == "super" || m == "cmd" || m == "command" || m == "meta") a.super = true;
    else return fail("unknown modifier \"" + std::string(parts[i]) + "\"");
  }
  // Only a one-character key is lowered, so "C" becomes "c" while "F4" keeps its capital.
  a.key = parts.back().size() == 1 ? ascii_lower(parts.back()) : std::string(parts.back());
  return a;
}

}  // namespace corvane
