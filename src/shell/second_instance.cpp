/*
 * Sorts the arguments of a second launch into sign-in links, upload links, upload paths and links
 * of the program's schemes, then sends each non-empty group to the page as its own event. The
 * collectors are pure functions that keep the order of the arguments and don't alter them. Only
 * the log line works on a redacted copy; the page gets the full links.
 */
#include "shell/second_instance.h"

#include <spdlog/spdlog.h>

#include <array>
#include <cstdio>
#include <string_view>

#include "app/app_config.h"
#include "platform/page_events.h"

namespace corvane {
namespace {

constexpr std::array<std::string_view, 2> kAuthCallbackPrefixes = {"corvane://auth/callback",
                                                                    "brindlefox://auth/callback"};
constexpr std::array<std::string_view, 2> kUploadPrefixes = {"corvane://vaultry/upload",
                                                             "brindlefox://vaultry/upload"};
constexpr std::string_view kUploadSwitch = "--vaultry-upload";

// Matches prefixes only, so whatever follows, such as a query, is kept in the result.
template <std::size_t N>
std::vector<std::string> with_prefix(const std::vector<std::string>& argv,
                                     const std::array<std::string_view, N>& prefixes) {
  std::vector<std::string> out;
  for (const std::string& arg : argv) {
    for (std::string_view p : prefixes) {
      if (std::string_view(arg).starts_with(p)) {
        out.push_back(arg);
        // One match is enough; going on could list the same argument twice.
        break;
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> collect_auth_callback_links(const std::vector<std::string>& argv) {
  return with_prefix(argv, kAuthCallbackPrefixes);
}

std::vector<std::string> collect_upload_deep_links(const std::vector<std::string>& argv) {
  return with_prefix(argv, kUploadPrefixes);
}

std::vector<std::string> collect_program_links(const std::vector<std::string>& argv) {
  std::vector<std::string> out;
  for (const std::string& arg : argv) {
    for (const std::string& scheme : AppConfig{}.deep_link_schemes) {
      std::string_view a(arg);
      if (a.size() > scheme.size() + 3 && a.starts_with(scheme) && a.substr(scheme.size(), 3) == "://") {
        out.push_back(arg);
        break;
      }
    }
  }
  return out;
}

// Arguments before the switch, the program path among them, are ignored. For example, app,
// --vaultry-upload, a.txt, --vaultry-upload, b.txt, -v, c.txt gives a.txt and b.txt.
std::vector<std::string> collect_cli_upload_paths(const std::vector<std::string>& argv) {
  std::vector<std::string> out;
  bool collecting = false;
  for (const std::string& arg : argv) {
    // Tested before the leading dash below, otherwise a repeated switch would end the list.
    if (arg == kUploadSwitch) {
      collecting = true;
      continue;
    }
    if (!collecting) continue;
    // The size test guards arg[0] and lets empty arguments through to the result.
    if (!arg.empty() && arg[0] == '-') break;
    out.push_back(arg);
  }
  return out;
}

std::string format_argv(const std::vector<std::string>& argv) {
  std::string out = "[";
  for (std::size_t i = 0; i < argv.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    // Read as unsigned so that bytes of 0x80 and above, as in UTF-8 text, don't turn negative and
    // fall under the control-character test.
    for (unsigned char c : argv[i]) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
          if (c < 0x20 || c == 0x7f) {
            char buf[12];
            std::snprintf(buf, sizeof buf, "\\u{%x}", c);
            out += buf;
          } else {
            out += static_cast<char>(c);
          }
      }
    }
    out += '"';
  }
  out += "]";
  return out;
}

std::vector<std::string> redact_sign_in_codes(const std::vector<std::string>& argv) {
  std::vector<std::string> out = argv;
  for (std::string& arg : out) {
    for (std::string_view p : kAuthCallbackPrefixes) {
      if (!std::string_view(arg).starts_with(p)) continue;
      // The callback's query carries the one-time sign-in code and state.
      if (auto q = arg.find_first_of("?#"); q != std::string::npos) arg = arg.substr(0, q + 1) + "[redacted]";
      break;
    }
  }
  return out;
}

void handle_second_instance(App& app, const std::vector<std::string>& argv, const std::string& /*cwd*/) {
  spdlog::info("Secondary launch intercepted with argv: {}", format_argv(redact_sign_in_codes(argv)));

  // The window may be hidden in the tray or minimized, so both are undone before it is given
  // focus.
  app.shell.show_main_window();
  app.shell.unminimize_main_window();
  app.shell.focus_main_window();

  // Emit failures are ignored: the page simply misses that launch.
  if (auto links = collect_auth_callback_links(argv); !links.empty())
    app.shell.emit(page_events::deep_link_forwarded, dump_json(json(links)));
  if (auto links = collect_upload_deep_links(argv); !links.empty())
    app.shell.emit(page_events::vaultry_deep_link, dump_json(json(links)));
  if (auto paths = collect_cli_upload_paths(argv); !paths.empty()) {
    spdlog::info("CLI --vaultry-upload forwarded {} paths", paths.size());
    app.shell.emit(page_events::vaultry_cli_upload, dump_json(json(paths)));
  }
  // Every link, those above included, is also announced as the deep-link
  // facility announces links opened while the program runs: that is how the
  // page hears of the links no event above carries (the connected-app
  // return). The page takes a link that arrives both ways once.
  if (auto links = collect_program_links(argv); !links.empty())
    app.shell.emit(page_events::deep_link_new_url, dump_json(json(links)));
}

}  // namespace corvane
