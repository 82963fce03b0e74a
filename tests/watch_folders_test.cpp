// Watched folders on real temporary folders: the watcher's events, the filter
// and de-duplication, the commands, watched_folders.json and the restore.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <thread>

#include "shell/watched_folders.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;
namespace fs = std::filesystem;

namespace {

// Gives the text as a JSON string, quoted and escaped. Successful commands answer in JSON, so
// their expected text goes through here, while the error for a missing path is compared as plain
// text.
std::string jstr(const std::string& s) { return json(s).dump(); }

// Gives each test an empty state folder, a temporary folder to watch and an app whose commands,
// events and log can be inspected. Nothing is watched until a test calls watch() or the restore.
class WatchFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    state_dir = fresh_state_dir();
    // A fatal failure here ends SetUp and keeps the test body from running, so no test writes its
    // list into a real home folder.
    ASSERT_FALSE(state_dir.empty()) << "the home folder is not a test folder";
    dir = make_temp_dir("watched");
  }
  void TearDown() override {
    // The watcher goes first so that it stops feeding the runtime, then pending work is drained,
    // and only then is the folder deleted. In another order the deletion itself could be picked up
    // as file activity.
    app.state.folder_watcher.set(nullptr);
    app.runtime.drain();
    fs::remove_all(dir);
  }

  Answer watch(const std::string& path, bool recursive) {
    // The arguments sit inside a "req" object here, whereas unwatch_folder takes its path at the
    // top level.
    return app.call("watch_folder", json{{"req", {{"path", path}, {"recursive", recursive}}}});
  }
  // Long enough for the watcher to deliver and every pending notice to end.
  void settle() {
    // Longer than the one second in which a repeated path is held back. Checks that something was
    // not announced rest on this wait. Draining comes after it, because an event delivered later
    // would start work the drain had missed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    app.runtime.drain();
  }
  // A multiset ignores the order of arrival but keeps duplicates, so a file announced twice makes
  // the comparison fail.
  std::multiset<std::string> announced_names() {
    std::multiset<std::string> names;
    for (const auto& e : app.shell.events_named("folder-watcher-file-detected"))
      names.insert(json::parse(e.payload).at("filename").get<std::string>());
    return names;
  }
  std::string saved() { return read_file(state_dir + "/watched_folders.json"); }

  // Declared before the app and so destroyed after it: the log is still there while the app shuts
  // down.
  LogText log;
  TestApp app;
  std::string state_dir;
  std::string dir;
};

TEST_F(WatchFolders, ANewFileIsAnnouncedOnceWithItsPathAndName) {
  ASSERT_EQ(watch(dir, false).text, jstr("Now watching: " + dir));
  std::string path = dir + "/report.pdf";
  // Taken before the first write, so the measured span can only be longer than the real gap
  // between the two files.
  auto created = std::chrono::steady_clock::now();
  write_file(path, "%PDF");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 1));
  // Made anew after its notice but within the second: passed on only once.
  fs::remove(path);
  write_file(path, "%PDF-1.7");
  // The limit of 900 ms leaves a margin below the full second. On a machine too slow to meet it
  // the second file may rightly be announced, so the count is then not checked.
  bool within_second = std::chrono::steady_clock::now() - created < std::chrono::milliseconds(900);
  settle();
  auto events = app.shell.events_named("folder-watcher-file-detected");
  if (within_second) EXPECT_EQ(events.size(), 1u);
  // Compared as raw text, so the order of the keys matters too: path, then filename.
  EXPECT_EQ(events[0].payload, R"({"path":)" + jstr(path) + R"(,"filename":"report.pdf"})");
  EXPECT_TRUE(log.has("info|[folder-watcher] detected new file: " + path));
  // A path must leave this set once its notice has ended.
  EXPECT_TRUE(app.state.in_flight_paths->get().empty());

  // Once the second has passed, a new file under the same name is new again.
  app.shell.clear();
  fs::remove(path);
  write_file(path, "again");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 1));
  settle();
  EXPECT_EQ(app.shell.events_named("folder-watcher-file-detected").size(), 1u);
}

TEST_F(WatchFolders, ADownloadIsAnnouncedOnceUnderItsFinalName) {
  ASSERT_TRUE(watch(dir, false).ok);
  write_file(dir + "/movie.mp4.crdownload", "partial bytes");
  // Gives the partial name time to be seen and passed over before the rename, so the final name
  // has to be announced on the strength of the rename alone.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  fs::rename(dir + "/movie.mp4.crdownload", dir + "/movie.mp4");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 1));
  settle();
  EXPECT_EQ(announced_names(), std::multiset<std::string>{"movie.mp4"});
}

TEST_F(WatchFolders, PartialAndHiddenNamesAreNeverAnnounced) {
  ASSERT_TRUE(watch(dir, false).ok);
  // Only the last extension counts, in upper or lower case, and a leading dot hides any name:
  // "h.tar.Part" is dropped for its ending, ".notes.txt" for its start.
  const std::vector<std::string> ignored = {"a.TMP",   "b.CrDownload", "c.part", "d.PARTIAL", "e.Download",
                                            "f.swp",   "g.SwX",        ".hidden", ".notes.txt", "h.tar.Part"};
  // Near misses that must get through: "a.part.txt" ends in .txt, and "tmp" and "crdownload" have
  // no dot, so they are whole names and not extensions.
  const std::multiset<std::string> announced = {"a.part.txt", "tmp", "crdownload", "report.download.pdf",
                                                "Ünïcödé.txt"};
  for (const auto& name : ignored) write_file(dir + "/" + name, "data");
  for (const auto& name : announced) write_file(dir + "/" + name, "data");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", announced.size()));
  settle();
  EXPECT_EQ(announced_names(), announced);
}

TEST_F(WatchFolders, AnEmptyFileWaitsForANewNameOnceItHasContent) {
  ASSERT_TRUE(watch(dir, false).ok);
  write_file(dir + "/draft.txt", "");
  settle();
  write_file(dir + "/draft.txt", "now with content");  // a content change is not a new file
  settle();
  EXPECT_TRUE(app.shell.events_named("folder-watcher-file-detected").empty());
  // A file passed over for being empty must not leave its path behind either.
  EXPECT_TRUE(app.state.in_flight_paths->get().empty());

  fs::rename(dir + "/draft.txt", dir + "/final.txt");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 1));
  settle();
  EXPECT_EQ(announced_names(), std::multiset<std::string>{"final.txt"});
}

TEST_F(WatchFolders, SubfolderFilesOnlyWhenRecursiveAlsoInFoldersMadeLater) {
  // Two separate watches on sibling folders. Their parent is not watched, which makes it a place
  // to move folders out to.
  std::string flat = dir + "/flat", deep = dir + "/deep";
  fs::create_directories(flat + "/sub");
  fs::create_directories(deep + "/sub");
  ASSERT_TRUE(watch(flat, false).ok);
  ASSERT_TRUE(watch(deep, true).ok);

  write_file(flat + "/sub/skipped.txt", "x");
  write_file(deep + "/sub/seen.txt", "x");
  // A folder tree made after the watch started, with a file in it at once.
  fs::create_directories(deep + "/later/inner");
  // This file may exist before the watcher has reached the new inner folder, and must be announced
  // even so.
  write_file(deep + "/later/inner/fresh.txt", "x");
  write_file(flat + "/top.txt", "x");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 3));
  settle();
  EXPECT_EQ(announced_names(), (std::multiset<std::string>{"seen.txt", "fresh.txt", "top.txt"}));

  // And the later folder goes on being watched.
  write_file(deep + "/later/inner/second.txt", "x");
  // The events are not cleared in this test, so the counts waited for are running totals: three,
  // then four, then five.
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 4));

  // A folder moved out is no longer watched; moved back in, it is watched
  // under its new name.
  // (Each move is given time to reach the watcher before files follow.)
  auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); };
  fs::rename(deep + "/sub", dir + "/outside");
  pause();
  // Written while the folder is outside. A watch that still followed the moved folder would
  // announce it under the old path.
  write_file(dir + "/outside/ghost.txt", "x");
  fs::rename(dir + "/outside", deep + "/back");
  pause();
  write_file(deep + "/back/returned.txt", "x");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 5));
  settle();
  auto events = app.shell.events_named("folder-watcher-file-detected");
  // Five leaves no room for ghost.txt, nor for a second notice of seen.txt, which came back with
  // the folder.
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(json::parse(events[4].payload).at("path"), deep + "/back/returned.txt");
}

TEST_F(WatchFolders, TheListItsFileAndTheWatcherFollowTheCommands) {
  // A refused path leaves nothing behind: no saved file and no watcher.
  EXPECT_EQ(watch(dir + "/missing", true).text, "Path does not exist: " + dir + "/missing");
  EXPECT_FALSE(fs::exists(state_dir + "/watched_folders.json"));
  EXPECT_EQ(app.state.folder_watcher.get(), nullptr);

  ASSERT_EQ(watch(dir, true).text, jstr("Now watching: " + dir));
  EXPECT_TRUE(log.has("info|Watching folder: " + dir));
  // Twice: a success, one entry, the first call's flag.
  EXPECT_EQ(watch(dir, false).text, jstr("Already watching: " + dir));
  EXPECT_EQ(app.call("get_watched_folders").text, json::array({dir}).dump());
  EXPECT_EQ(saved(), R"([{"path":)" + jstr(dir) + R"(,"recursive":true}])");
  // A trailing separator makes another entry.
  EXPECT_EQ(watch(dir + "/", false).text, jstr("Now watching: " + dir + "/"));
  EXPECT_EQ(app.call("get_watched_folders").text, json::array({dir, dir + "/"}).dump());

  // Unwatching an unknown path answers all the same and rewrites the file as it was.
  std::string before = saved();
  EXPECT_EQ(app.call("unwatch_folder", json{{"path", "/not/watched"}}).text, jstr("Stopped watching: /not/watched"));
  EXPECT_EQ(saved(), before);

  EXPECT_EQ(app.call("unwatch_folder", json{{"path", dir}}).text, jstr("Stopped watching: " + dir));
  // The entry with the trailing separator is still listed, so the watcher stays. It goes only with
  // the last entry.
  EXPECT_NE(app.state.folder_watcher.get(), nullptr);
  EXPECT_EQ(app.call("unwatch_folder", json{{"path", dir + "/"}}).text, jstr("Stopped watching: " + dir + "/"));
  EXPECT_TRUE(log.has("info|Stopped watching: " + dir + "/"));
  EXPECT_EQ(app.state.folder_watcher.get(), nullptr);
  EXPECT_EQ(saved(), "[]");
  EXPECT_EQ(app.call("get_watched_folders").text, "[]");

  // Watching again makes a new watcher that works.
  ASSERT_TRUE(watch(dir, false).ok);
  EXPECT_NE(app.state.folder_watcher.get(), nullptr);
  write_file(dir + "/after.txt", "x");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 1));
  // The file is always replaced whole: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(state_dir), fs::directory_iterator()), 1);
}

TEST_F(WatchFolders, AFileThatCannotBeWrittenIsLoggedAndTheChangeKept) {
  // A folder at this path makes the save fail with "Is a directory" without touching permissions,
  // which would not stop a privileged user.
  fs::create_directories(state_dir + "/watched_folders.json");  // a folder in the file's place
  EXPECT_EQ(watch(dir, false).text, jstr("Now watching: " + dir));
  EXPECT_NE(log.text().find("warning|Failed to persist watched folders: Is a directory"), std::string::npos);
  EXPECT_EQ(app.call("get_watched_folders").text, json::array({dir}).dump());
  // Only the blocking folder remains, so the failed save has left no temporary file either.
  EXPECT_EQ(std::distance(fs::directory_iterator(state_dir), fs::directory_iterator()), 1);
}

TEST_F(WatchFolders, TheSavedListIsReadWholeOrNotAtAll) {
  // No value means no file at all, unlike an empty file. One bad entry empties the whole list:
  // text after the array, a missing or repeated key, a flag that is not a boolean. The accepted
  // case mixes both entry forms, an object with an unknown key and a [path, recursive] pair, with
  // whitespace around them.
  const std::vector<std::pair<std::optional<std::string>, std::vector<std::string>>> cases = {
      {std::nullopt, {}},
      {"", {}},
      {R"([{"path":"/a","recursive":true}] x)", {}},
      {R"([{"path":"/a"}])", {}},
      {R"([{"path":"/a","recursive":true,"path":"/b"}])", {}},
      {R"({"path":"/a","recursive":true})", {}},
      {R"([["/a"]])", {}},
      {R"([{"path":"/a","recursive":"yes"}])", {}},
      {" \r\n\t[{\"path\":\"C:\\\\a\",\"recursive\":true,\"extra\":1},[\"/b\",false]]\n", {"C:\\a", "/b"}},
      {"[]", {}},
  };
  for (const auto& [content, paths] : cases) {
    // Removes the folder as well, so the case without a file also loads without a state folder.
    fs::remove_all(state_dir);
    if (content) {
      fs::create_directories(state_dir);
      write_file(state_dir + "/watched_folders.json", *content);
    }
    std::vector<std::string> got;
    for (const auto& f : load_watched_folders()) got.push_back(f.path);
    EXPECT_EQ(got, paths) << content.value_or("<no file>");
  }
  // Covers all the cases above: a rejected list is dropped without a word in the log.
  EXPECT_EQ(log.text(), "");
}

TEST_F(WatchFolders, TheRestoreDropsVanishedFoldersAndWatchesTheOthers) {
  std::string gone = dir + "/gone", kept = dir + "/kept";
  fs::create_directories(kept + "/sub");
  fs::create_directories(state_dir);
  write_file(state_dir + "/watched_folders.json",
             R"([{"path":)" + jstr(gone) + R"(,"recursive":false},{"path":)" + jstr(kept) +
                 R"(,"recursive":true}])");
  // The app was built before the file was written, so the list is loaded into its state by hand.
  // The restore works from that list.
  app.state.watched_folders.set(load_watched_folders());
  ASSERT_EQ(app.state.watched_folders.get().size(), 2u);

  restore_watched_folders(app.app);
  EXPECT_TRUE(log.has("warning|Persisted watch path no longer exists, skipping: " + gone));
  EXPECT_TRUE(log.has("info|Restored watcher for: " + kept));
  // Dropping an entry rewrites the file, so the vanished folder is not tried again at the next
  // start.
  EXPECT_EQ(saved(), R"([{"path":)" + jstr(kept) + R"(,"recursive":true}])");
  EXPECT_EQ(app.call("get_watched_folders").text, json::array({kept}).dump());

  // Written in a subfolder, so its notice also shows that the saved recursive flag was applied.
  write_file(kept + "/sub/restored.txt", "x");
  ASSERT_TRUE(app.shell.wait_for_events("folder-watcher-file-detected", 1));
  EXPECT_EQ(announced_names(), std::multiset<std::string>{"restored.txt"});
}

TEST_F(WatchFolders, ARestoreThatKeepsEveryFolderLeavesTheFileAlone) {
  fs::create_directories(state_dir);
  // Pair form with outer spaces, unlike what a save writes, so a rewrite would show in the text.
  write_file(state_dir + "/watched_folders.json", " [[" + jstr(dir) + ",false]] ");
  struct stat before{};
  ASSERT_EQ(stat((state_dir + "/watched_folders.json").c_str(), &before), 0);
  app.state.watched_folders.set(load_watched_folders());
  restore_watched_folders(app.app);
  struct stat after{};
  ASSERT_EQ(stat((state_dir + "/watched_folders.json").c_str(), &after), 0);
  // Replacing the file whole would give it another inode, which betrays a rewrite even if the
  // bytes were equal.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(read_file(state_dir + "/watched_folders.json"), " [[" + jstr(dir) + ",false]] ");
  EXPECT_NE(app.state.folder_watcher.get(), nullptr);

  // Nothing saved: no watcher at all.
  TestApp empty;
  // The file on disk still lists a folder, but nothing was loaded into this second app's state, so
  // the restore has nothing to watch.
  restore_watched_folders(empty.app);
  EXPECT_EQ(empty.state.folder_watcher.get(), nullptr);
}

}  // namespace
