// Every event the native side emits to the page, by name. Emit sites use
// these constants, and the page's contract test reads this file to check
// that each event has exactly one owner among the page's features.
#pragma once

#include <string_view>

namespace corvane::page_events {

inline constexpr std::string_view quick_invoke = "quick-invoke";
inline constexpr std::string_view folder_watcher_file_detected = "folder-watcher-file-detected";
inline constexpr std::string_view deep_link_forwarded = "bf-deep-link-forwarded";
inline constexpr std::string_view vaultry_deep_link = "bf-vaultry-deep-link";
// Every link of the program's schemes that reaches it while it runs.
inline constexpr std::string_view deep_link_new_url = "deep-link://new-url";
inline constexpr std::string_view vaultry_cli_upload = "bf-vaultry-cli-upload";
inline constexpr std::string_view vaultry_upload_progress = "vaultry-upload-progress";
inline constexpr std::string_view quick_chat_stream = "quick-chat-stream";
inline constexpr std::string_view quick_chat_live = "quick-chat-live";
inline constexpr std::string_view tasks_change = "tasks-change";
inline constexpr std::string_view gleanwire_change = "gleanwire-change";
inline constexpr std::string_view file_drop = "file-drop";

}  // namespace corvane::page_events
