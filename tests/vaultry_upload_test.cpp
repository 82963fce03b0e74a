// Uploading to the file store against the stand-in service: the progress
// events of every file in order, per-file failures that never stop the
// others, and what the service receives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "fake_service/fake_service.h"
#include "live/vaultry_upload.h"
#include "platform/content_type.h"
#include "test_support.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Gives each test its own directory for the files it uploads. SetUp and TearDown override the base
// without calling it, so anything added to a SetUp of the base would not run for these tests.
class VaultryUpload : public SignedInTest {
 protected:
  void SetUp() override { dir = make_temp_dir("vaultry_upload"); }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string write(const std::string& name, const std::string& content) {
    std::string path = dir + "/" + name;
    write_file(path, content);
    return path;
  }
  // A file of `size` bytes that takes no room on disk (reads as zeros).
  std::string sparse(const std::string& name, off_t size) {
    // Used where the size matters and the content does not, up to 500 MB in SizeLimit.
    std::string path = dir + "/" + name;
    int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot be used in a
    // function that has a result.
    EXPECT_GE(fd, 0);
    // Growing an empty file this way writes no data; the gap reads as zeros.
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return path;
  }
  json upload(const std::vector<std::string>& paths) {
    auto a = app.call("upload_to_vaultry", {{"paths", paths}}, 120000);
    // The call succeeds even when files fail. Their failures are listed inside the result, so this
    // trips on errors of the call as a whole.
    EXPECT_TRUE(a.ok) << a.text;
    // The text of a failed call is a message and not JSON, so it is not parsed; the caller gets a
    // null value.
    return a.ok ? json::parse(a.text) : json();
  }
  // Returns the events since the start of the test or the last app.shell.clear(), oldest first. A
  // test that uploads more than once has to clear between uploads if it counts them.
  std::vector<json> progress() {
    std::vector<json> out;
    for (const auto& e : app.shell.events_named("vaultry-upload-progress")) out.push_back(json::parse(e.payload));
    return out;
  }

  std::string dir;
};

// The size is 5 whatever was sent, so a result that shows 5 took it from the service and not from
// the local file. Id and name are pasted into the JSON unescaped and must not hold quotes or
// backslashes.
std::string stored(const std::string& id, const std::string& name) {
  return R"({"ok":true,"files":[{"id":")" + id + R"(","filename":")" + name +
         R"(","file_size":5,"file_size_formatted":"5 B","mime_type":"text/plain","created_at":"t"}]})";
}

}  // namespace

TEST_F(VaultryUpload, ProgressOfEveryFileInOrder) {
  // Atomic because the handler counts on a thread of the server.
  std::atomic<int> seen{0};
  svc.on("POST", "/desktop/vaultry/upload", [&](const httplib::Request&, httplib::Response& res) {
    int n = ++seen;
    // The second file is refused as if the token had expired, while the first and third are
    // accepted. The body of the 401 plays no part: the failure reads `not_authenticated`.
    if (n == 2) {
      res.status = 401;
      res.set_content(R"({"error":"expired"})", "application/json");
      return;
    }
    res.set_content(stored("id" + std::to_string(n), "stored" + std::to_string(n) + ".txt"), "application/json");
  });
  std::vector<std::string> paths = {write("one.txt", "one"), write("two.txt", "two"), write("three.txt", "three")};

  json result = upload(paths);

  auto events = progress();
  ASSERT_EQ(events.size(), 6u);
  // Two events for each of the three files, and a file's second event comes before the next file's
  // first. Files are sent one after the other.
  const char* states[] = {"started", "completed", "started", "failed", "started", "completed"};
  const char* names[] = {"one.txt", "two.txt", "three.txt"};
  for (std::size_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i]["status"], states[i]);
    // Events 0 and 1 belong to file 0, 2 and 3 to file 1, 4 and 5 to file 2.
    EXPECT_EQ(events[i]["index"], i / 2);
    EXPECT_EQ(events[i]["total"], 3);
    EXPECT_EQ(events[i]["path"], paths[i / 2]);
    // The events keep the local name even after the service has answered with another one such as
    // `stored1.txt`. The result below carries the service's name.
    EXPECT_EQ(events[i]["filename"], names[i / 2]);
  }
  // Every key always present, in order.
  EXPECT_EQ(app.shell.events_named("vaultry-upload-progress")[0].payload,
            R"({"path":")" + paths[0] + R"(","filename":"one.txt","status":"started","index":0,"total":3,)"
            R"("error":null,"file_id":null})");
  EXPECT_EQ(events[1]["file_id"], "id1");
  EXPECT_EQ(events[3]["error"], "not_authenticated");
  EXPECT_TRUE(events[3]["file_id"].is_null());
  // The id is id3 because the handler counts requests, including the refused one.
  EXPECT_EQ(events[5]["file_id"], "id3");

  // The expected text is parsed and dumped again, so both sides have the same key order and
  // spacing. The `created_at` that the service sent is not part of the result.
  EXPECT_EQ(result.dump(),
            json::parse(R"({"ok":false,"uploaded":[)"
                        R"({"id":"id1","filename":"stored1.txt","file_size":5,"file_size_formatted":"5 B","mime_type":"text/plain"},)"
                        R"({"id":"id3","filename":"stored3.txt","file_size":5,"file_size_formatted":"5 B","mime_type":"text/plain"}],)"
                        R"("failed":[{"path":")" + paths[1] + R"(","error":"not_authenticated"}]})")
                .dump());
  EXPECT_EQ(svc.requests_to("/desktop/vaultry/upload").size(), 3u);
}

TEST_F(VaultryUpload, LocalFailuresDoNotStopTheRest) {
  svc.reply("POST", "/desktop/vaultry/upload", 200, stored("ok", "kept.txt"));
  std::string good = write("good.txt", "fine");
  std::string folder = dir + "/folder";
  std::filesystem::create_directory(folder);
  // The two paths that fail come first, so the uploads after them prove that the loop goes on.
  std::vector<std::string> paths = {dir + "/missing.txt", folder, good, good};

  json result = upload(paths);

  auto events = progress();
  ASSERT_EQ(events.size(), 8u);
  EXPECT_EQ(events[1]["status"], "failed");
  EXPECT_EQ(events[1]["error"], "Cannot read file: No such file or directory");
  EXPECT_EQ(events[1]["filename"], "missing.txt");
  // The folder exists, so it gets a message of its own instead of a read error.
  EXPECT_EQ(events[3]["error"], "Not a regular file");
  EXPECT_EQ(events[3]["filename"], "folder");
  EXPECT_EQ(events[5]["status"], "completed");
  EXPECT_EQ(events[7]["status"], "completed");
  // The index is the position in the list of paths. It counts failed files and does not merge
  // repeated ones.
  EXPECT_EQ(events[7]["index"], 3);
  EXPECT_FALSE(result["ok"].get<bool>());
  EXPECT_EQ(result["failed"].size(), 2u);
  EXPECT_EQ(result["failed"][0]["path"], paths[0]);
  EXPECT_EQ(result["uploaded"].size(), 2u);  // the same path twice is sent twice
  EXPECT_EQ(svc.requests_to("/desktop/vaultry/upload").size(), 2u);
}

// The system would read the path only up to the NUL: another file than the
// one named would go out under the name after it.
TEST_F(VaultryUpload, APathWithANulIsRefused) {
  // The service would accept the upload, so the empty request list at the end can come from the
  // refusal alone.
  svc.reply("POST", "/desktop/vaultry/upload", 200, stored("x", "shown.png"));
  std::string secret = write("secret.txt", "private");
  // The length is needed: without it the string would end at the first byte, the NUL. The NUL and
  // the ten characters of `/shown.png` make 11.
  json result = upload({secret + std::string("\0/shown.png", 11)});
  auto events = progress();
  // A refused path still gets its `started` event before the `failed` one.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1]["error"], "Cannot read file: the path holds a NUL byte");
  EXPECT_EQ(result["failed"].size(), 1u);
  EXPECT_TRUE(svc.requests_to("/desktop/vaultry/upload").empty());
}

TEST_F(VaultryUpload, ServiceReceivesTheFileAsItIs) {
  svc.reply("POST", "/desktop/vaultry/upload", 200, R"({"ok":true,"files":[]})");
  std::string content;
  // `i * 7` runs through all 256 byte values and then repeats, and `i / 256` shifts each round by
  // one: byte 0 is 0 and byte 256 is 1. A block that is lost, doubled or out of place therefore
  // shows up, and so does any treatment of the content as text.
  for (int i = 0; i < 70000; ++i) content += static_cast<char>((i * 7 + i / 256) & 0xFF);
  // The name has a space, a letter outside ASCII and an extension in capitals; name and type must
  // both come through.
  std::string path = write("Report 2024 é.PDF", content);

  json result = upload({path});

  auto reqs = svc.requests_to("/desktop/vaultry/upload");
  ASSERT_EQ(reqs.size(), 1u);
  const auto& r = reqs[0];
  ASSERT_EQ(r.parts.size(), 1u);
  EXPECT_EQ(r.parts[0].name, "files");
  EXPECT_EQ(r.parts[0].filename, "Report 2024 é.PDF");
  EXPECT_EQ(r.parts[0].content_type, "application/pdf");
  // Compared inside EXPECT_TRUE so that a mismatch does not print 70000 bytes.
  EXPECT_TRUE(r.parts[0].content == content) << "the received content differs from the file";
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.header("Authorization"), "Bearer tok");
  ASSERT_TRUE(r.header("Content-Length").has_value());  // announced up front
  // The body also holds the boundaries and the headers of the part, so it must be longer than the
  // file.
  EXPECT_GT(std::stoul(*r.header("Content-Length")), content.size());
  EXPECT_FALSE(r.header("Transfer-Encoding").has_value());
  EXPECT_EQ(r.header("Accept"), "*/*");  // none of the program's JSON headers
  // Checked as a prefix, since the boundary itself is not fixed here.
  EXPECT_EQ(r.header("Content-Type")->rfind("multipart/form-data; boundary=", 0), 0u);

  // An answer without entries still counts: the local name, no id.
  EXPECT_EQ(result["uploaded"][0].dump(),
            R"({"file_size":null,"file_size_formatted":null,"filename":"Report 2024 é.PDF","id":"","mime_type":null})");
  // The missing id is an empty string in the result but null in the event.
  EXPECT_TRUE(progress().back()["file_id"].is_null());
}

// Each row gives the service one answer and names either the error for the file or the entry made
// from it.
TEST_F(VaultryUpload, ServiceAnswers) {
  std::string body300;
  for (int i = 0; i < 300; ++i) body300 += static_cast<char>('a' + i % 26);
  // 250 letters of two bytes each. The quoted body is cut after 200 characters and not after 200
  // bytes, so 400 bytes must remain and no letter is split.
  std::string accents;
  for (int i = 0; i < 250; ++i) accents += "é";
  struct Case {
    int status;
    std::string body;
    // This field picks the branch in the loop: when it is empty, `uploaded` is compared instead.
    std::string failure;   // empty: uploaded
    std::string uploaded;  // the UploadedFile, when uploaded
  };
  // 403 means the same as a 401. The byte FF is not valid UTF-8 and turns into the replacement
  // character, while spaces are kept. A 201 counts as success, and so does `"ok":false`, but a
  // body without `ok` does not. With several entries the first is used, and a null or missing name
  // falls back to the local one.
  const std::vector<Case> cases = {
      {403, "{}", "not_authenticated", ""},
      {500, body300, "Server error: HTTP 500 (" + body300.substr(0, 200) + ")", ""},
      {502, accents, "Server error: HTTP 502 (" + accents.substr(0, 400) + ")", ""},
      {500, "", "Server error: HTTP 500 ()", ""},
      {413, "bad \xff byte", "Server error: HTTP 413 (bad \xEF\xBF\xBD byte)", ""},
      {404, "  padded  ", "Server error: HTTP 404 (  padded  )", ""},
      {200, R"({"files":[]})", "Parse error: error decoding response body", ""},
      {200, "<html>", "Parse error: error decoding response body", ""},
      {200, R"({"ok":true})", "", R"({"id":"","filename":"f.txt","file_size":null,"file_size_formatted":null,"mime_type":null})"},
      {201, R"({"ok":false,"files":[{"id":"a","filename":"first","file_size":"9"},{"id":"b","file_size":1}]})", "",
       R"({"id":"a","filename":"first","file_size":9,"file_size_formatted":null,"mime_type":null})"},
      {200, R"({"ok":true,"files":[{"filename":null,"file_size":null}]})", "",
       R"({"id":"","filename":"f.txt","file_size":null,"file_size_formatted":null,"mime_type":null})"},
  };
  std::string path = write("f.txt", "hello");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    // Sent as text/plain, so the rows that succeed also show that the JSON is read whatever type
    // is announced.
    svc.reply("POST", "/desktop/vaultry/upload", c.status, c.body, "text/plain");
    // Leaves just the four events of this row, two for each file.
    app.shell.clear();
    json result = upload({path, path});  // the next file is tried after a failure too
    // Checks for an even number, which holds whether or not the requests of earlier rows are still
    // in the list.
    ASSERT_EQ(svc.requests_to("/desktop/vaultry/upload").size() % 2, 0u);
    auto events = progress();
    ASSERT_EQ(events.size(), 4u);
    if (c.failure.empty()) {
      ASSERT_EQ(result["uploaded"].size(), 2u);
      // Compared as JSON values, so the order of the keys does not matter here.
      EXPECT_EQ(result["uploaded"][0], json::parse(c.uploaded));
      EXPECT_EQ(events[1]["status"], "completed");
    } else {
      ASSERT_EQ(result["failed"].size(), 2u);
      EXPECT_EQ(result["failed"][1]["error"], c.failure);
      EXPECT_EQ(events[3]["error"], c.failure);
    }
  }
}

TEST_F(VaultryUpload, SizeLimit) {
  // A route of its own that counts the file's bytes without keeping them.
  std::atomic<std::uint64_t> received{0};
  svc.server().Post("/desktop/vaultry/upload",
                    [&](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
                      // The first function is called with the headers of a part and the second
                      // with each piece of its content. Returning true asks for more; false would
                      // end the reading early.
                      read([](const httplib::MultipartFormData&) { return true; },
                           [&](const char*, size_t n) {
                             received += n;
                             return true;
                           });
                      res.set_content(R"({"ok":true,"files":[{"id":"big","file_size":524288000}]})", "application/json");
                    });
  // 500 × 1024 × 1024 is 524288000, so the limit belongs to the accepted sizes and one byte more
  // is refused.
  std::string at_limit = sparse("at-limit.bin", 524288000);
  std::string above = sparse("above.bin", 524288001);
  ::chmod(above.c_str(), 0);  // refused before it would be opened

  // The file that is refused goes first, so the large one must be sent in spite of it.
  json result = upload({above, at_limit});

  ASSERT_EQ(result["failed"].size(), 1u);
  EXPECT_EQ(result["failed"][0]["error"], "File too large (524288001 bytes, max 500 MB)");
  ASSERT_EQ(result["uploaded"].size(), 1u);
  EXPECT_EQ(result["uploaded"][0]["id"], "big");
  // The full size of the accepted file and nothing from the other.
  EXPECT_EQ(received.load(), 524288000u);
}

TEST_F(VaultryUpload, FileChangingWhileItIsSent) {
  // The service changes the file after the request has begun and before it
  // reads the body. The body keeps the length measured before the send: a
  // file that grew is sent as it was, one that shrank fails on its own.
  const off_t size = 64 << 20;
  // 64 << 20 is 67108864 bytes. With a small file the whole body could already be on its way
  // before the handler touches the file, and the change would have no effect.
  std::string growing = sparse("growing.bin", size);
  std::string shrinking = sparse("shrinking.bin", size);
  std::string after = write("after.txt", "still sent");
  std::atomic<std::uint64_t> received{0};
  std::atomic<int> parts{0};
  svc.server().Post("/desktop/vaultry/upload",
                    [&](const httplib::Request&, httplib::Response& res, const httplib::ContentReader& read) {
                      // Which branch runs depends on the state of the files. The first request
                      // finds the growing file, and the second finds it gone and the other at full
                      // size. The third, for after.txt, finds the shrunk file at another size and
                      // changes nothing.
                      if (std::filesystem::exists(growing)) {
                        // The stream is a temporary, so the added megabyte is written and closed
                        // before the next line removes the file.
                        std::ofstream(growing, std::ios::app) << std::string(1 << 20, 'x');
                        std::filesystem::remove(growing);  // so the later requests leave the file alone
                      } else if (std::filesystem::exists(shrinking) && std::filesystem::file_size(shrinking) == size) {
                        std::filesystem::resize_file(shrinking, 1 << 20);
                      }
                      std::uint64_t here = 0;
                      // The body is read after the files have been changed. The result is false
                      // when the connection ends before the announced length has arrived.
                      bool whole = read([&](const httplib::MultipartFormData&) { ++parts; return true; },
                                        [&](const char*, size_t n) { here += n; return true; });
                      if (whole) received = here;  // a cut-short body may end after the next one
                      res.status = whole ? 200 : 400;
                      res.set_content(R"({"ok":true})", "application/json");
                    });

  json grown = upload({growing});
  EXPECT_TRUE(grown["ok"].get<bool>()) << grown.dump();
  // The megabyte that was added is not part of the upload.
  EXPECT_EQ(received.load(), static_cast<std::uint64_t>(size));

  json shrunk = upload({shrinking, after});
  ASSERT_EQ(shrunk["failed"].size(), 1u) << shrunk.dump();
  EXPECT_EQ(shrunk["failed"][0]["path"], shrinking);
  // The sender cannot deliver the length it announced, so the error is a network error and not an
  // HTTP status.
  EXPECT_EQ(shrunk["failed"][0]["error"].get<std::string>().rfind("Network error: ", 0), 0u) << shrunk.dump();
  ASSERT_EQ(shrunk["uploaded"].size(), 1u);
  // The count is replaced and not added to, so it holds the last whole body: "still sent" is 10
  // bytes.
  EXPECT_EQ(received.load(), 10u);
}

TEST_F(VaultryUpload, NothingToDoAndUnsendableToken) {
  // An empty list is a success with empty lists, while a missing `paths` is an argument error.
  EXPECT_EQ(app.call("upload_to_vaultry", {{"paths", json::array()}}).text, R"({"ok":true,"uploaded":[],"failed":[]})");
  EXPECT_TRUE(app.shell.events().empty());
  EXPECT_EQ(app.call("upload_to_vaultry").text,
            "invalid args `paths` for command `upload_to_vaultry`: command upload_to_vaultry missing required key paths");

  // A token that cannot form a header fails each file as a send failure; nothing is sent.
  app.state.auth_token.set("a\nb");
  std::string path = write("x.txt", "x");
  json result = upload({path, path});
  // The token is set, so this is not `not_authenticated`. The line break in it keeps the request
  // from being built, and that is found anew for each file.
  ASSERT_EQ(result["failed"].size(), 2u);
  EXPECT_EQ(result["failed"][1]["error"].get<std::string>().rfind("Network error: ", 0), 0u);
  EXPECT_TRUE(svc.requests().empty());
}

TEST(VaultryUploadNames, FileNamesAndContentTypes) {
  // Trailing slashes and a final `.` are dropped before the last part is taken, so `dir/a.txt/.`
  // gives `a.txt`. A path that ends in `..` or has no last part gives `file`, which means the name
  // is never empty. A byte that is not valid UTF-8 is replaced.
  const std::vector<std::pair<std::string, std::string>> names = {
      {"/home/u/report.pdf", "report.pdf"}, {"dir/sub/", "sub"},   {"dir/a.txt/.", "a.txt"},
      {"plain", "plain"},                   {"/", "file"},         {"", "file"},
      {"a/..", "file"},                     {".", "file"},         {"bad\xff.txt", "bad\xEF\xBF\xBD.txt"},
  };
  for (const auto& [path, name] : names) EXPECT_EQ(local_file_name(path), name) << path;

  // The text after the last dot counts, in any case, so `backup.tar.gz` is gzip. A leading dot
  // does not start an extension, which leaves `.bashrc` without one, but in `..png` the second dot
  // does. No extension, an empty one and an unknown one all give the general binary type.
  const std::vector<std::pair<std::string, std::string>> types = {
      {"notes.txt", "text/plain"},
      {"PHOTO.PNG", "image/png"},
      {"Scan.JpG", "image/jpeg"},
      {"..png", "image/png"},
      {"backup.tar.gz", "application/gzip"},
      {"README", "application/octet-stream"},
      {"Makefile", "application/octet-stream"},
      {".bashrc", "application/octet-stream"},
      {"trailing.", "application/octet-stream"},
      {"data.unknownext42", "application/octet-stream"},
  };
  for (const auto& [name, type] : types) EXPECT_EQ(content_type_for_name(name), type) << name;
}
