/*
 * Decides which plug-in calls the page may make, from a fixed table of facilities and their
 * operations. A command text is first split into a PluginCall, which is then looked up as an exact
 * pair in a set built from the table on first use. A pair that is absent is refused, so the table
 * is the one place to widen or narrow the grant. The remaining functions word the two kinds of
 * rejection.
 */
#include "platform/capabilities.h"

#include <array>
#include <set>
#include <utility>

namespace corvane {
namespace {

// One table row. Both members only refer to their text, which is why the rows are written with
// string literals. The table's size is fixed at 18, so a new facility also needs that number
// raised, while a new operation only joins its row.
struct Grant {
  std::string_view facility;
  std::initializer_list<std::string_view> operations;
};

// Everything not listed here is refused: every clipboard and global-shortcut
// operation, shell execute/spawn/stdin, the host name, file-system writes,
// renames and removals, and creating windows or web views or changing a
// window's size, position, visibility or decorations.
const std::array<Grant, 18> kGrants = {{
    {"app", {"version", "name", "identifier", "bundle_type", "shell_version", "register_listener",
             "remove_listener"}},
    {"deep-link", {"get_current"}},
    // "ask" is the message dialog with two buttons.
    {"dialog", {"message", "ask", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    // The file-system scope is empty: these reach no file.
    {"fs", {"exists", "mkdir", "read_dir", "read_file", "read_text_file", "read_text_file_lines",
            "read_text_file_lines_next"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
              "create_default", "set_as_app_menu", "set_as_window_menu", "text", "set_text", "is_enabled",
              "set_enabled", "set_accelerator", "set_as_windows_menu_for_nsapp", "set_as_help_menu_for_nsapp",
              "is_checked", "set_checked", "set_icon"}},
    {"notification", {"is_permission_granted", "request_permission", "notify", "register_action_types",
                      "register_listener", "cancel", "get_pending", "remove_active", "get_active",
                      "check_permissions", "show", "batch", "list_channels", "delete_channel", "create_channel",
                      "permission_state"}},
    {"os", {"arch", "exe_extension", "family", "locale", "os_type", "platform", "version"}},
    {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
              "resolve_directory"}},
    {"process", {"exit", "restart"}},
    {"resources", {"close"}},
    {"shell", {"open"}},
    {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
              "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview", {"get_all_webviews", "webview_position", "webview_size", "internal_toggle_devtools"}},
    {"window", {"get_all_windows", "scale_factor", "inner_position", "outer_position", "inner_size",
                "outer_size", "is_fullscreen", "is_minimized", "is_maximized", "is_focused", "is_decorated",
                "is_resizable", "is_maximizable", "is_minimizable", "is_closable", "is_visible", "is_enabled",
                "is_always_on_top", "title", "current_monitor", "primary_monitor", "monitor_from_point",
                "available_monitors", "cursor_position", "theme", "internal_toggle_maximize",
                "start_dragging"}},
    // The protected per-user store that keeps the page's session record.
    {"store", {"get", "set", "delete"}},
}};

// The set is built once, on the first call, and the language makes that initialisation happen once
// even when several threads arrive together. Its views point into the table's literals, which last
// as long as the program.
const std::set<std::pair<std::string_view, std::string_view>>& admitted() {
  static const auto set = [] {
    std::set<std::pair<std::string_view, std::string_view>> s;
    // Flattens each row into pairs, so {"dialog", {"message", "ask", "open", "save"}} adds four
    // entries. A pair listed twice would be kept once.
    for (const Grant& g : kGrants)
      for (std::string_view op : g.operations) s.emplace(g.facility, op);
    return s;
  }();
  return set;
}

}  // namespace

// Works on views and copies only the two final pieces, so the result doesn't depend on the
// caller's text staying alive.
std::optional<PluginCall> parse_plugin_call(std::string_view cmd) {
  constexpr std::string_view prefix = "plugin:";
  if (!cmd.starts_with(prefix)) return std::nullopt;
  cmd.remove_prefix(prefix.size());
  auto bar = cmd.find('|');
  // Both sides of the bar must have text. In "dialog|open" the bar is at 6 and passes; "|open" has
  // it at 0, and "dialog|" has 6 + 1 equal to its size of 7, so both give nothing.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == cmd.size()) return std::nullopt;
  // Splits at the first bar only: "a|b|c" gives the operation "b|c", which then has to match the
  // table as a whole.
  return PluginCall{std::string(cmd.substr(0, bar)), std::string(cmd.substr(bar + 1))};
}

// The match is exact and case-sensitive on both parts, with no wildcard for a whole facility.
bool capability_admits(const PluginCall& call) {
  return admitted().count({call.facility, call.operation}) > 0;
}

// Counts distinct facility and operation pairs, not table rows.
std::size_t admitted_operation_count() { return admitted().size(); }

// For a call the grant leaves out; the command text is put in front unchanged.
std::string plugin_refused_text(std::string_view cmd) {
  return std::string(cmd) + " not allowed: the window's capabilities do not grant it";
}

// Words a different case from the refusal above: the operation has no support on this platform,
// whatever the grant says.
std::string plugin_not_supported_text(std::string_view cmd) {
  return std::string(cmd) + " is not supported on this platform";
}

}  // namespace corvane
