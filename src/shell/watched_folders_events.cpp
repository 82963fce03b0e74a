/*
 * Turns folder events into notices about new files for the page. The callback passes each path of
 * a create or rename-to event through a regular-file test and a name filter, then through two
 * shared sets: one drops repeats within a second, the other drops a path whose notice is still
 * waiting. A path that passes both is handed to a delayed task, which frees it again and emits the
 * event if the file has content.
 */
#include "shell/watched_folders_events.h"

#include <spdlog/spdlog.h>

#include <array>
#include <filesystem>
#include <string_view>

#include "platform/page_events.h"
#include "platform/unicode_text.h"

namespace corvane {
namespace {

// Names of files still being written by browsers, downloaders and editors.
constexpr std::array<std::string_view, 7> kPartialSuffixes = {".tmp",      ".crdownload", ".part", ".partial",
                                                              ".download", ".swp",        ".swx"};

struct DetectedFile {
  std::string path;
  std::string filename;
  static constexpr std::string_view record_name = "DetectedFile";
  static constexpr auto fields() {
    return std::tuple{field("path", &DetectedFile::path), field("filename", &DetectedFile::filename)};
  }
};

// Trailing slashes are dropped first, so "/a/b/" gives "b". The root "/" keeps its one slash and
// gives an empty name.
std::string_view last_component(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Hidden and partial files are never announced. A name that is not valid
// text is not judged by its name.
bool name_passes(std::string_view name) {
  if (!is_valid_text(name)) return true;
  if (!name.empty() && name.front() == '.') return false;
  // Lower-cased first because the suffixes are in lower case: "Film.CRDOWNLOAD" is held back as
  // well.
  std::string lower = unicode_lower(name);
  for (auto suffix : kPartialSuffixes)
    if (lower.ends_with(suffix)) return false;
  return true;
}

// A rename counts as new because a download often gets its final name that way: "a.zip.part" is
// filtered on creation, and "a.zip" then arrives as rename_to.
bool is_new_file_event(FolderEventKind kind) {
  return kind == FolderEventKind::create || kind == FolderEventKind::rename_to;
}

void take_path(IdSet& set, const std::string& key) {
  set.with([&](auto& s) { s.erase(key); });
}

void consider(WatcherContext& ctx, const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return;
  std::string_view name = last_component(path);
  if (!name_passes(name)) return;

  // This text form of the path is the key in both sets and the path sent to the page.
  std::string key = text_lossy(path);
  std::string file_name = !name.empty() && is_valid_text(name) ? std::string(name) : std::string("file");

  bool recent = ctx.recent_paths->with([&](auto& recent) {
    auto now = std::chrono::steady_clock::now();
    // Old entries are purged before the lookup, so whatever is found is recent and the map does
    // not keep growing. The cast truncates: 999 ms counts as 0 and stays, 1,000 ms counts as 1 and
    // goes. A repeat does not renew the time, so after events at 0 and 600 ms one at 1,100 ms
    // passes.
    std::erase_if(recent, [&](const auto& entry) {
      return std::chrono::duration_cast<std::chrono::seconds>(now - entry.second).count() >= 1;
    });
    if (recent.count(key)) return true;
    recent.emplace(key, now);
    return false;
  });
  if (recent) return;

  // insert reports false for a path already present, so testing and claiming it are one step under
  // the lock.
  bool pending = ctx.in_flight_paths->with([&](auto& s) { return !s.insert(key).second; });
  if (pending) return;

  spdlog::info("[folder-watcher] detected new file: {}", key);
  announce_detected_file(ctx.app, key, ctx.in_flight_paths, file_name);
}

}  // namespace

Outcome<std::shared_ptr<FolderWatcher>> create_folder_watcher(App& app, SharedIdSet in_flight_paths) {
  // The callback shares ownership of the context, which keeps it alive after this function
  // returns. The recent paths start empty with each watcher, while the in-flight set is the
  // caller's.
  auto context = std::make_shared<WatcherContext>(
      WatcherContext{std::make_shared<RecentPaths>(), std::move(in_flight_paths), app});
  auto watcher = FolderWatcher::create([context](const Outcome<FolderEvent>& result) {
    on_folder_event(*context, result);
  });
  if (!watcher) return fail("Failed to create watcher: " + watcher.error());
  return watcher;
}

void on_folder_event(WatcherContext& context, const Outcome<FolderEvent>& result) {
  if (!result) {
    spdlog::warn("[folder-watcher] notify error: {}", result.error());
    return;
  }
  if (!is_new_file_event(result->kind)) return;
  for (const auto& path : result->paths) consider(context, path);
}

void announce_detected_file(App app, std::string key, SharedIdSet in_flight_paths, std::string file_name) {
  app.runtime.after(std::chrono::milliseconds(500), [app, key = std::move(key), in_flight = std::move(in_flight_paths),
                                                     file_name = std::move(file_name)] {
    std::error_code ec;
    auto size = std::filesystem::file_size(key, ec);
    // Done before the early return, or a file that vanished would leave its path in the set and
    // block later notices for it.
    take_path(*in_flight, key);
    if (ec || size == 0) return;
    app.shell.emit(page_events::folder_watcher_file_detected, to_json_text(DetectedFile{key, file_name}));
  });
}

}  // namespace corvane
