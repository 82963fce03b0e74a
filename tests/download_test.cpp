// Files from the service on the local disk: the name cleaners, saving under
// the private temporary folder, opening or only revealing, and task export.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_service/fake_service.h"
#include "live/file_name_sanitizer.h"
#include "live/safe_open.h"
#include "service/service_client.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;
namespace fs = std::filesystem;

namespace {

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), which for valid text is the
// number of code points: "é" is C3 A9 and only C3 counts, so the result is 1.
std::size_t utf8_chars(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Bytes that no text conversion would leave alone.
const std::string kBytes = std::string("MZ\0\x01\xff\xfe\r\n binary\x7f", 16);

// A signed-in app against the stand-in service, with a private temporary
// folder of its own.
class DownloadTest : public SignedInTest {
 protected:
  void SetUp() override {
    tmp = make_temp_dir("downloads");
    // The last argument overwrites a value that the session or an earlier test set, so each test
    // saves under its own folder.
    setenv("XDG_RUNTIME_DIR", tmp.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(tmp); }

  // Where downloads are expected below the private folder. The app makes it while saving, so a
  // test can use its absence as proof that nothing was written.
  std::string store_dir() const { return tmp + "/brindlefox"; }

  // Serves `body` on `route` and keeps each request's target as sent (the
  // recorded path is the decoded one).
  void serve(const std::string& route, std::string body) {
    // The handler outlives this call, so it holds its own copy of `body`; `this` is needed only
    // for the list of targets.
    svc.on("GET", route, [this, body](const httplib::Request& req, httplib::Response& res) {
      {
        // Handlers run on the service's threads while the test body reads the list from its own
        // thread.
        std::lock_guard l(m);
        targets.push_back(req.target);
      }
      res.set_content(body, "application/octet-stream");
    });
  }
  std::vector<std::string> sent_targets() {
    std::lock_guard l(m);
    return targets;
  }

  std::string tmp;
  // Guards `targets`; take it for every access, from a handler as well as from the test.
  std::mutex m;
  std::vector<std::string> targets;
};

// While it lives, a write past `bytes` fails (EFBIG) as one on a full disk
// would, instead of ending the process with SIGXFSZ.
class FileSizeLimit {
 public:
  // The signal is ignored before the limit drops, so no write in between can end the process. Only
  // the soft limit is lowered: raising it again up to the untouched hard limit needs no privilege,
  // which is what lets the destructor undo it. Both settings belong to the whole process, so file
  // writes of every thread are capped; keep the object's scope short.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  // Undone in the reverse order: the limit goes back up before SIGXFSZ gets its old handler, so a
  // write in between cannot raise a signal that ends the process.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
};

// Lists hidden names too, so a leftover temporary file shows up whatever it is called. Sorted
// because directory_iterator gives no fixed order and the callers compare whole lists.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(DownloadNames, CleanersKeepLettersAndDigitsOfEveryScript) {
  // `file` is what sanitize_file_name must give and `id` what sanitize_id_segment must give for
  // the same input. They part over the dot: "a-b_c.d" stays whole as a file name but becomes
  // "a-b_c_d" as an id.
  struct Case {
    std::string in, file, id;
  };
  const std::vector<Case> cases = {
      {"report (v2)/a\\b:c.txt", "report__v2__a_b_c.txt", "report__v2__a_b_c_txt"},
      {"Ünïcödé 文件 ٣.pdf", "Ünïcödé_文件_٣.pdf", "Ünïcödé_文件_٣_pdf"},
      {"../x", ".._x", "___x"},
      {"/etc/passwd", "_etc_passwd", "_etc_passwd"},
      {std::string("a\0b\tc\n", 6), "a_b_c_", "a_b_c_"},
      {"a-b_c.d", "a-b_c.d", "a-b_c_d"},
      {"CON", "CON", "CON"},
      {"..", "__", "__"},  // never the folder itself or its parent
      {".", "_", "_"},
      {"", "_", "_"},
      {"...", "...", "___"},
      {"x\xff" "y\xc3", "x_y_", "x_y_"},  // bytes that are not UTF-8 are one character each
      {"emoji😀!", "emoji__", "emoji__"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_file_name(c.in), c.file) << c.in;
    EXPECT_EQ(sanitize_id_segment(c.in), c.id) << c.in;
    // One character in gives one character out, however many bytes it had: the four-byte emoji in
    // "emoji😀!" becomes a single underscore, 7 characters on both sides. The empty name is left
    // out because it grows to "_", and the broken bytes because counting code points means little
    // there.
    if (c.in.find('\xff') == std::string::npos && !c.in.empty())
      EXPECT_EQ(utf8_chars(sanitize_file_name(c.in)), utf8_chars(c.in)) << c.in;
  }
}

// Only a whole last extension counts, in any letter case: "app.jsx" is not ".js", and "exe" or
// "desktop" without a dot is just a name.
TEST(DownloadNames, ExecutableLookingEndings) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Setup.EXE", true},      {"tool.js", true},         {"x.desktop", true}, {"Tool.AppImage", true},
      {"a.com", true},          {"b.app", true},           {"c.bin", true},     {"s.Sh", true},
      {"k.jar", true},          {"x.\u212Ash", true},  // the Kelvin sign lower-cases to "k": ".ksh"
      {"app.jsx", false},       {"notes.txt", false},      {"exe", false},      {"archive.tar.gz", false},
      {"desktop", false},       {"readme.md", false},
  };
  for (const auto& [name, executable] : cases) EXPECT_EQ(looks_executable(name), executable) << name;
}

// Runs the open command end to end for one id and several names, checking the reply, the shell
// action, the saved bytes, the file mode and the log for each.
TEST_F(DownloadTest, OpensOrOnlyRevealsBySafeName) {
  LogText log;
  serve("/desktop/vaultry/files/.*/download", kBytes);
  struct Case {
    std::string filename, action;
  };
  const std::vector<Case> cases = {
      {"Setup.EXE", "revealed"}, {"tool.js", "revealed"},  {"start.desktop", "revealed"},
      {"app.jsx", "opened"},     {"notes.txt", "opened"},
  };
  for (const auto& c : cases) {
    // Drops the previous case's action, so the comparison below sees exactly one.
    app.shell.clear();
    Answer a = app.call("open_vaultry_file", {{"id", "f 1"}, {"filename", c.filename}});
    ASSERT_TRUE(a.ok) << a.text;
    // The same id takes two forms: cleaned to "f_1" for the folder, percent-encoded to "f%201" in
    // the request.
    std::string path = store_dir() + "/f_1/" + c.filename;
    EXPECT_EQ(a.text, R"({"action":")" + c.action + R"(","path":")" + path + R"("})");
    EXPECT_EQ(app.shell.actions(), std::vector<std::string>{(c.action == "opened" ? "open " : "reveal ") + path});
    EXPECT_EQ(read_file(path), kBytes);
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mode is the same whether the file is opened or only revealed: readable and writable by
    // the owner and never executable.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << c.filename;
    // The log keeps growing over the loop, so the search includes this case's file name and the
    // line end; a warning from an earlier case cannot match.
    bool warned = log.text().find("warning|Refusing to auto-launch potentially executable file; revealing instead: " +
                                  c.filename + "\n") != std::string::npos;
    EXPECT_EQ(warned, c.action == "revealed") << c.filename;
  }
  // One request per case although the id repeats: an earlier download of the same id is not
  // reused.
  EXPECT_EQ(sent_targets(), std::vector<std::string>(cases.size(), "/desktop/vaultry/files/f%201/download"));
  auto reqs = svc.requests_to("/desktop/vaultry/files/f 1/download");
  ASSERT_EQ(reqs.size(), cases.size());
  EXPECT_EQ(reqs[0].method, "GET");
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok");
  // Every folder on the way is the user's alone.
  struct stat st{};
  ASSERT_EQ(stat(store_dir().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(DownloadTest, NamesAndIdsStayInsideTheFolder) {
  svc.on("GET", "/desktop/vaultry/files/.*/download",
         [](const httplib::Request&, httplib::Response& res) { res.set_content("data", "text/plain"); });
  struct Case {
    std::string id, filename, saved;  // saved: path below brindlefox/
  };
  // Names with a NUL are built with an explicit length, as a plain literal would stop at the NUL.
  // In the first case the id cleaner turns "../up" into "___up", while the file cleaner keeps dots
  // and replaces only the slashes, so "../../escape.txt" becomes the single name
  // ".._.._escape.txt" with no parent step left in it.
  const std::vector<Case> cases = {
      {"../up", "../../escape.txt", "___up/.._.._escape.txt"},
      {"/root", "/etc/passwd", "_root/_etc_passwd"},
      {std::string("a\0b", 3), std::string("n\0.txt", 6), "a_b/n_.txt"},
      {"CON", "NUL", "CON/NUL"},
      {"..x", "x.txt", "__x/x.txt"},
      // Names and ids that would be the folder, its parent or nothing.
      {"ok", "..", "ok/__"},
      {"ok", ".", "ok/_"},
      {"ok", "", "ok/_"},
      {"", "e.txt", "_/e.txt"},
      {".", "", "_/_"},
  };
  for (const auto& c : cases) {
    app.shell.clear();
    Answer a = app.call("open_vaultry_file", {{"id", c.id}, {"filename", c.filename}});
    ASSERT_TRUE(a.ok) << c.saved << ": " << a.text;
    EXPECT_EQ(app.shell.actions(), std::vector<std::string>{"open " + store_dir() + "/" + c.saved});
    std::string path = store_dir() + "/" + c.saved;
    // Compared after parsing, so the check does not depend on how the path is escaped in the
    // reply.
    EXPECT_EQ(json::parse(a.text)["path"], path);
    EXPECT_EQ(read_file(path), "data");
  }
  // Nothing landed beside the store folder.
  std::vector<std::string> top;
  for (const auto& e : fs::directory_iterator(tmp)) top.push_back(e.path().filename().string());
  EXPECT_EQ(top, std::vector<std::string>{"brindlefox"});
}

TEST_F(DownloadTest, TaskAttachmentsAreKeptByAttachmentIdAndRewritten) {
  std::string body = "first";
  std::mutex body_lock;
  // The pattern is matched against the decoded path, where the task id "t/1" brings a slash of its
  // own; `.*` has to span it. `body` is captured by reference, so changing it under `body_lock`
  // changes the next answer without a new route.
  svc.on("GET", "/app/tasks/.*/attachments/.*/download", [&](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard l(body_lock);
    {
      // `targets` has its own lock, the one sent_targets() takes; `body_lock` does not cover it.
      std::lock_guard t(m);
      targets.push_back(req.target);
    }
    res.set_content(body, "text/plain");
  });
  // Both ids go into the request percent-encoded, so the slash in "t/1" becomes %2F and adds no
  // path segment. Only the attachment id, cleaned to "a_1_x", names the folder.
  json args = {{"taskId", "t/1"}, {"attachmentId", "a 1.x"}, {"filename", "spec.md"}};
  Answer a = app.call("open_task_attachment", args);
  ASSERT_TRUE(a.ok) << a.text;
  std::string path = store_dir() + "/task-attachments/a_1_x/spec.md";
  EXPECT_EQ(a.text, R"({"action":"opened","path":")" + path + R"("})");
  {
    std::lock_guard l(body_lock);
    body = "second, longer than the first";
  }
  // The same arguments give the same path, and the second download must replace the file there
  // instead of reopening the old copy.
  ASSERT_EQ(app.call("open_task_attachment", args).text, a.text);
  EXPECT_EQ(read_file(path), "second, longer than the first");
  EXPECT_EQ(app.shell.actions(), (std::vector<std::string>{"open " + path, "open " + path}));
  EXPECT_EQ(sent_targets(), std::vector<std::string>(2, "/app/tasks/t%2F1/attachments/a%201.x/download"));
}

TEST_F(DownloadTest, OpenFailures) {
  svc.reply("GET", "/desktop/vaultry/files/missing/download", 404, "{\"error\":\"gone\"}");
  svc.on("GET", "/desktop/vaultry/files/broken/download", [](const httplib::Request&, httplib::Response& res) {
    // The status is a success and the length says 1000, so this failure appears only while the
    // body is being read, past the HTTP status check that stops the "missing" case.
    res.set_content_provider(1000, "application/octet-stream", [](size_t, size_t, httplib::DataSink& sink) {
      sink.write("partial", 7);
      return false;  // the connection drops before the promised length
    });
  });
  svc.reply("GET", "/desktop/vaultry/files/fine/download", 200, "ok", "text/plain");
  auto open = [&](const std::string& id, const std::string& name) {
    return app.call("open_vaultry_file", {{"id", id}, {"filename", name}});
  };

  Answer a = open("missing", "a.txt");
  EXPECT_EQ(a.text, "Download failed: HTTP 404");
  // A refused download must leave nothing behind, not even an empty store folder.
  EXPECT_FALSE(fs::exists(store_dir()));

  a = open("broken", "b.txt");
  EXPECT_FALSE(a.ok);
  // rfind with position 0 tests for a prefix; the rest of the message comes from the HTTP library
  // and is not pinned down.
  EXPECT_EQ(a.text.rfind("Read error: error reading response body: ", 0), 0u) << a.text;
  EXPECT_FALSE(fs::exists(store_dir()));

  // One prepared result serves both shell actions. "c.txt" goes to open and "c.exe" to reveal,
  // which is why the two messages differ in their verb.
  app.shell.open_result = fail("no application for this type");
  EXPECT_EQ(open("fine", "c.txt").text, "Failed to open file: no application for this type");
  EXPECT_EQ(open("fine", "c.exe").text, "Failed to reveal file: no application for this type");
  EXPECT_TRUE(fs::exists(store_dir() + "/fine/c.txt"));  // written before the open failed
  app.shell.open_result = Status::done();

  // The store folder taken by a plain file: the folder cannot be made.
  fs::remove_all(store_dir());
  // The temporary stream is closed at the end of the statement, so the plain file is on disk
  // before the next call needs a folder of that name.
  std::ofstream(store_dir()) << "x";
  EXPECT_EQ(open("fine", "d.txt").text, "Temp dir error: Not a directory (os error 20)");
  fs::remove(store_dir());

  // Arguments come first, then the session, then the request.
  EXPECT_EQ(app.call("open_vaultry_file", {{"id", "fine"}}).text,
            "invalid args `filename` for command `open_vaultry_file`: command open_vaultry_file missing required key "
            "filename");
  EXPECT_EQ(app.call("open_task_attachment", {{"taskId", 1}, {"attachmentId", "a"}, {"filename", "f"}}).text,
            "invalid args `taskId` for command `open_task_attachment`: invalid type: integer `1`, expected a string");
  // Forgets the downloads above, so the empty list checked below speaks only for the two
  // signed-out calls.
  svc.clear_requests();
  app.state.auth_token.set(std::nullopt);
  EXPECT_EQ(open("fine", "e.txt").text, "not_authenticated");
  EXPECT_EQ(app.call("open_task_attachment", {{"taskId", "t"}, {"attachmentId", "a"}, {"filename", "f"}}).text,
            "not_authenticated");
  EXPECT_TRUE(svc.requests().empty());

  // The session is restored first, otherwise the call would stop at "not_authenticated" and never
  // try the unreachable address.
  app.state.auth_token.set(std::string("tok"));
  setenv("DESKTOP_BF_BASE_URL", "http://127.0.0.1:1", 1);
  a = open("fine", "f.txt");
  EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << a.text;
}

// The answer takes 900 ms. It outlasts the 300 ms `api` limit but not the 5000 ms `download`
// limit, so success shows which one applies; lowering `download` to 300 ms must then make the same
// call fail.
TEST_F(DownloadTest, DownloadsHaveTheirOwnLongerTimeOut) {
  // A copy, not a reference: `auto` drops it, so the changes below do not reach `saved`.
  auto saved = service_timeouts();
  service_timeouts().api = Millis(300);
  service_timeouts().download = Millis(5000);
  svc.on("GET", "/desktop/vaultry/files/slow/download", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    res.set_content("late", "text/plain");
  });
  Answer a = app.call("open_vaultry_file", {{"id", "slow"}, {"filename", "late.txt"}});
  EXPECT_TRUE(a.ok) << a.text;
  service_timeouts().download = Millis(300);
  a = app.call("open_vaultry_file", {{"id", "slow"}, {"filename", "late.txt"}});
  EXPECT_EQ(a.text.rfind("Network error: ", 0), 0u) << a.text;
  // The limits are shared beyond this test. The checks above are EXPECTs, which do not return
  // early; an ASSERT failing there would skip this line and leave later tests with a 300 ms limit.
  service_timeouts() = saved;
}

TEST_F(DownloadTest, ExportWritesTheChosenFile) {
  const std::string csv = "id,title\n1,\"Ship it\"\n";
  svc.reply("GET", "/app/tasks/export", 200, csv, "text/csv");
  std::string dest = tmp + "/tasks export.csv";
  Answer a = app.call("export_tasks", {{"args", {{"format", "CSV"}, {"destPath", dest}}}});
  ASSERT_TRUE(a.ok) << a.text;
  // The reply is the destination path as a JSON string.
  EXPECT_EQ(a.text, to_json_text(dest));
  EXPECT_EQ(read_file(dest), csv);
  struct stat st{};
  ASSERT_EQ(stat(dest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0u);
  auto reqs = svc.requests_to("/app/tasks/export");
  ASSERT_EQ(reqs.size(), 1u);
  // The format was given as "CSV"; it is matched in any case and sent in lower case.
  EXPECT_EQ(reqs[0].query, "format=csv");
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer tok");

  // Replacing an existing file never leaves it runnable.
  fs::permissions(dest, fs::perms::owner_all);
  ASSERT_TRUE(app.call("export_tasks", {{"args", {{"format", "pdf"}, {"destPath", dest}}}}).ok);
  ASSERT_EQ(stat(dest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DownloadTest, ExportQuery) {
  svc.reply("GET", "/app/tasks/export", 200, "x", "text/plain");
  std::string dest = tmp + "/out";
  struct Case {
    json args;  // besides format and destPath
    std::string query;
  };
  const std::vector<Case> cases = {
      {{{"statuses", {"todo", "", "in progress"}}}, "format=xlsx&statuses=todo%2Cin%20progress"},
      {{{"statuses", {"", ""}}}, "format=xlsx"},
      {{{"statuses", json::array()}}, "format=xlsx"},
      {{{"unassigned", true}, {"assigneeAgentId", "ag"}, {"assigneeUserId", "us"}}, "format=xlsx&unassigned=1"},
      {{{"unassigned", false}, {"assigneeAgentId", "ag"}, {"assigneeUserId", "u&s"}},
       "format=xlsx&assigneeAgentId=ag&assigneeUserId=u%26s"},
      {{{"dateTo", "2024-02-01"}, {"q", "a b"}, {"tag", " "}, {"priority", "high"}, {"dateFrom", "2024-01-01"}},
       "format=xlsx&priority=high&tag=%20&q=a%20b&dateFrom=2024-01-01&dateTo=2024-02-01"},
      {{{"priority", ""}, {"q", ""}, {"unassigned", nullptr}}, "format=xlsx"},
  };
  for (const auto& c : cases) {
    // Each case expects exactly one recorded request, so those of the previous case must go.
    svc.clear_requests();
    json args = c.args;
    args["format"] = "XLSX";
    args["destPath"] = dest;
    Answer a = app.call("export_tasks", {{"args", args}});
    ASSERT_TRUE(a.ok) << a.text;
    auto reqs = svc.requests_to("/app/tasks/export");
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].query, c.query) << args.dump();
  }
}

TEST_F(DownloadTest, ExportFailures) {
  std::string dest = tmp + "/out.csv";
  // The command takes a single parameter, itself named `args`, so every record is wrapped once
  // more.
  auto run = [&](json args) { return app.call("export_tasks", {{"args", std::move(args)}}); };

  EXPECT_EQ(run({{"format", "docx"}, {"destPath", dest}}).text, "Unsupported export format: docx");
  // The message repeats the format as typed, although matching ignores case.
  EXPECT_EQ(run({{"format", "DOCX"}, {"destPath", dest}}).text, "Unsupported export format: DOCX");
  EXPECT_TRUE(svc.requests().empty());
  app.state.auth_token.set(std::nullopt);
  // The format is still unsupported here, so this answer shows that the session is checked before
  // the format.
  EXPECT_EQ(run({{"format", "docx"}, {"destPath", dest}}).text, "not_authenticated");
  app.state.auth_token.set(std::string("tok"));

  // The record is read before anything else.
  const std::vector<std::pair<json, std::string>> bad = {
      {{{"format", "csv"}, {"dest_path", dest}}, "missing field `destPath`"},
      {{{"format", "csv"}, {"destPath", dest}, {"statuses", "todo"}},
       "invalid type: string \"todo\", expected a sequence at `statuses`"},
      {{{"format", "csv"}, {"destPath", dest}, {"statuses", {"a", nullptr}}}, "invalid type: null, expected a string at `statuses[1]`"},
      {{{"format", "csv"}, {"destPath", dest}, {"unassigned", "yes"}},
       "invalid type: string \"yes\", expected a boolean at `unassigned`"},
      {nullptr, "invalid type: null, expected struct TasksExportArgs"},
      {json::array({"csv"}), "invalid length 1, expected struct TasksExportArgs with 11 elements"},
      {json::array({"csv", dest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1}),
       "invalid length 12, expected fewer elements in array"},
  };
  // All of these fail while signed in and before any request. An array is read by position: one
  // element lacks `destPath`, and twelve are more than the record's eleven fields.
  for (const auto& [args, detail] : bad)
    EXPECT_EQ(run(args).text, "invalid args `args` for command `export_tasks`: " + detail) << args.dump();
  EXPECT_TRUE(svc.requests().empty());

  svc.reply("GET", "/app/tasks/export", 200, "x", "text/plain");
  // The array form: format and destPath, the filters after them may be left out.
  ASSERT_TRUE(run(json::array({"csv", dest})).ok);
  // The export does not create a missing parent folder.
  EXPECT_EQ(run({{"format", "csv"}, {"destPath", tmp + "/missing/out.csv"}}).text,
            "Write error: No such file or directory (os error 2)");
  // Takes over from the 200 reply registered above, because the service tries its newest route
  // first.
  svc.reply("GET", "/app/tasks/export", 500, "{\"error\":\"boom\"}");
  EXPECT_EQ(run({{"format", "csv"}, {"destPath", dest}}).text, "Export failed: HTTP 500");
}

// A write that fails half-way leaves the earlier file as it was and no
// temporary file beside it.
TEST_F(DownloadTest, AWriteFailingHalfWayKeepsTheEarlierFile) {
  std::string body = "the earlier content";
  std::mutex body_lock;
  // Both routes get a copy of this lambda, but each copy refers to the same `body` and lock, so
  // one change below reaches the export and the download alike.
  auto serve_body = [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard l(body_lock);
    res.set_content(body, "application/octet-stream");
  };
  svc.on("GET", "/app/tasks/export", serve_body);
  svc.on("GET", "/desktop/vaultry/files/f/download", serve_body);
  std::string exports = tmp + "/exports";
  // A folder holding nothing but the export, so that names_in() would reveal any temporary file
  // left beside it.
  fs::create_directory(exports);
  std::string dest = exports + "/tasks.csv";
  json export_args = {{"args", {{"format", "csv"}, {"destPath", dest}}}};
  json open_args = {{"id", "f"}, {"filename", "data.bin"}};
  ASSERT_TRUE(app.call("export_tasks", export_args).ok);
  ASSERT_TRUE(app.call("open_vaultry_file", open_args).ok);
  std::string saved = store_dir() + "/f/data.bin";
  ASSERT_EQ(read_file(saved), body);
  {
    std::lock_guard l(body_lock);
    // 1 << 20 is 1,048,576 bytes against the limit of 65,536 set below, so writing starts normally
    // and fails part of the way through.
    body = std::string(1 << 20, 'x');
  }
  {
    // Scoped to the two failing calls; the last export in this test needs the limit lifted again.
    FileSizeLimit limit(64 * 1024);
    EXPECT_EQ(app.call("export_tasks", export_args).text, "Write error: File too large (os error 27)");
    EXPECT_EQ(app.call("open_vaultry_file", open_args).text, "Write error: File too large (os error 27)");
  }
  EXPECT_EQ(read_file(dest), "the earlier content");
  EXPECT_EQ(read_file(saved), "the earlier content");
  EXPECT_EQ(names_in(exports), std::vector<std::string>{"tasks.csv"});
  EXPECT_EQ(names_in(store_dir() + "/f"), std::vector<std::string>{"data.bin"});
  EXPECT_TRUE(app.shell.actions().size() == 1) << "only the first open reached the shell";

  // Without the limit the new content replaces the old whole.
  ASSERT_TRUE(app.call("export_tasks", export_args).ok);
  EXPECT_EQ(read_file(dest).size(), std::size_t{1} << 20);
  EXPECT_EQ(names_in(exports), std::vector<std::string>{"tasks.csv"});
}

// An export over a link replaces the file the link points to; a file the
// user may not write is refused, as writing it in place would be.
TEST_F(DownloadTest, ExportFollowsALinkAndRespectsAReadOnlyFile) {
  svc.reply("GET", "/app/tasks/export", 200, "new", "text/csv");
  std::string real = tmp + "/real.csv", link = tmp + "/link.csv";
  write_file(real, "old");
  fs::create_symlink(real, link);
  ASSERT_TRUE(app.call("export_tasks", {{"args", {{"format", "csv"}, {"destPath", link}}}}).ok);
  // Putting a new file at the link's own path would turn the link into a plain file, so both the
  // link and its target are checked.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");

  if (geteuid() != 0) {  // root may write anything
    // The folder stays writable, so swapping in a new file would succeed; the refusal has to come
    // from the permissions of the file itself.
    fs::permissions(real, fs::perms::owner_read);
    EXPECT_EQ(app.call("export_tasks", {{"args", {{"format", "csv"}, {"destPath", real}}}}).text,
              "Write error: Permission denied (os error 13)");
    EXPECT_EQ(read_file(real), "new");
  }
}
