// Update checks and installation against the stand-in service, with packages
// signed in the test by the minisign program; the cool-down file.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "fake_service/fake_service.h"
#include "shell/update_flow.h"
#include "test_support.h"
#include "updater/minisign.h"
#include "updater/update_settings.h"
#include "updater/updater_version.h"

using namespace corvane;
using namespace corvane::testing;
namespace fs = std::filesystem;

namespace {

std::string base64(const std::string& bytes) {
  std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

std::string unbase64(const std::string& text) {
  // Base64 text is never shorter than the bytes it stands for, so its own length is enough room;
  // len then gives the real size.
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), nullptr, &len,
                    nullptr, sodium_base64_VARIANT_ORIGINAL);
  out.resize(len);
  return out;
}

// The command goes through the shell unescaped, with its input from /dev/null so that a prompt
// cannot hang the test. ASSERT_EQ returns only from this helper: a failing command fails the test,
// but the caller carries on.
void run(const std::string& command) {
  ASSERT_EQ(std::system((command + " >/dev/null 2>&1 </dev/null").c_str()), 0) << command;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}
// Undoes lines_of for text that ends in a line break: getline drops each break and this puts one
// back after every line.
std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

constexpr const char* kManifestPath = "/desktop-updates/linux-x86_64.json";
constexpr const char* kPackagePath = "/packages/corvane-desktop";
const std::string kOldProgram = "#!/bin/sh\necho old program\n";
// The length is given because the text holds a NUL byte, at which a plain C string would end. The
// literal is split after \x7f because the E of ELF is a hex digit and would be read as part of the
// escape.
const std::string kNewProgram = std::string("\x7f" "ELF new program \0\x01\x02", 20);

// Gives each test its own folder with an installed old program and two fresh key pairs, of which
// the updater is told to accept only "ours". A test serves a manifest and a package, runs a
// command, then looks at the program file, the recorded shell actions and the log.
class Updates : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(fresh_state_dir().empty());
    ASSERT_GE(sodium_init(), 0);
    setenv("DESKTOP_BF_BASE_URL", fake.url().c_str(), 1);
    dir = make_temp_dir("update");
    fs::create_directories(dir + "/install");
    program = dir + "/install/corvane-desktop";
    write_file(program, kOldProgram);
    // The install test expects the new program to end up with this same mode.
    fs::permissions(program, fs::perms(0755));
    // With -W the secret keys carry no password, so signing later needs no prompt.
    for (const char* name : {"ours", "theirs"})
      run("minisign -G -W -f -p " + dir + "/" + name + ".pub -s " + dir + "/" + name + ".key");
    // The updater gets the whole public key file in base64, comment line included, and the path of
    // the program to replace.
    set_updater_overrides({base64(read_file(dir + "/ours.pub")), program});
  }
  void TearDown() override {
    // Background tasks have to finish first, since they may still use the overrides and the folder
    // removed below.
    app.runtime.drain();
    set_updater_overrides({});
    fs::remove_all(dir);
  }

  // The signature file of `bytes`, made by the minisign program.
  std::string sign(const std::string& bytes, const std::string& trusted_comment, const char* key = "ours",
                   bool legacy = false) {
    std::string file = dir + "/package";
    write_file(file, bytes);
    // If minisign then fails, there is no file and read_file returns an empty text, rather than
    // the signature of an earlier package.
    fs::remove(file + ".minisig");
    // The trusted comment stands in single quotes for the shell, so it must not hold one itself; a
    // tab passes through unchanged.
    run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + dir + "/" + key + ".key -m " + file + " -t '" +
        trusted_comment + "'");
    return read_file(file + ".minisig");
  }
  // Offers one package under one version. The signature goes into the manifest as the plain text
  // of the .minisig file, and nothing here checks that version, bytes and signature agree, so the
  // tests can mix them freely.
  void serve(const std::string& version, const std::string& bytes, const std::string& signature) {
    fake.reply("GET", kManifestPath, 200,
               json{{"version", version},
                    {"url", fake.url() + kPackagePath},
                    {"signature", signature},
                    {"notes", "Fixes"},
                    {"pub_date", "2026-01-01T00:00:00Z"}}
                   .dump());
    fake.reply("GET", kPackagePath, 200, bytes, "application/octet-stream");
  }
  // Looks at all actions the shell double holds, so a test with several rounds clears the double
  // before each.
  bool restarted() {
    auto a = app.shell.actions();
    return std::find(a.begin(), a.end(), "restart") != a.end();
  }
  // The installed program is the old one, and nothing was left beside it.
  void expect_untouched() {
    EXPECT_EQ(read_file(program), kOldProgram);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/install"), fs::directory_iterator()), 1);
    EXPECT_FALSE(restarted());
  }

  // Members are destroyed in reverse order: the application goes first and waits for its tasks
  // while the service and the log capture are still there.
  LogText log;
  fake::FakeService fake;
  TestApp app;
  std::string dir, program;
};

// Compared as text, so the order of the members counts as well as their values.
const char* kNoUpdate = R"({"available":false,"current_version":"0.3.16","new_version":null})";

TEST_F(Updates, AGoodSignatureInstallsTheNewProgramAndRestarts) {
  for (bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "legacy Ed" : "prehashed ED");
    // The first round leaves the new program installed, so the old one is put back; otherwise the
    // second round would pass without replacing anything.
    write_file(program, kOldProgram);
    app.shell.clear();
    // The version is the second, tab-separated field here, while other tests sign with the version
    // alone; both forms have to be accepted.
    serve("0.3.17", kNewProgram, sign(kNewProgram, "timestamp:1\tversion:0.3.17", "ours", legacy));

    EXPECT_EQ(app.call("check_update_available").text,
              R"({"available":true,"current_version":"0.3.16","new_version":"0.3.17"})");
    Answer a = app.call("install_update");
    EXPECT_TRUE(a.ok) << a.text;
    EXPECT_EQ(read_file(program), kNewProgram);
    EXPECT_EQ(fs::status(program).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/install"), fs::directory_iterator()), 1);
    EXPECT_TRUE(restarted());
    EXPECT_TRUE(log.has("info|Installing update 0.3.17 from Settings\u2026"));
    EXPECT_TRUE(log.has("info|Update installed; restarting into new version"));
  }
  EXPECT_FALSE(fake.requests_to(kManifestPath).empty());
}

// Each case spoils one thing in an otherwise good offer and expects the error of the check that
// should catch it, with the old program left in place.
TEST_F(Updates, ABadPackageIsRefusedAndNothingIsReplaced) {
  const std::string good = sign(kNewProgram, "version:0.3.17");
  auto lines = lines_of(good);
  const std::string ours_id = key_id_hex(parse_minisign_signature(good)->key_id);
  const std::string theirs = sign(kNewProgram, "version:0.3.17", "theirs");
  const std::string theirs_id = key_id_hex(parse_minisign_signature(theirs)->key_id);

  // Another key's signature under our key id.
  auto forged = lines_of(theirs);
  {
    std::string raw = unbase64(forged[1]);
    std::string ours_raw = unbase64(lines[1]);
    // The decoded line starts with two algorithm bytes, then eight bytes of key id, then the
    // signature. Swapping bytes 2 to 9 gets the forgery past the key id comparison, so only the
    // signature check can refuse it.
    raw.replace(2, 8, ours_raw.substr(2, 8));
    forged[1] = base64(raw);
  }
  // Our signature claiming another key id.
  auto wrong_id = lines;
  {
    std::string raw = unbase64(wrong_id[1]);
    // One flipped bit in the first key id byte; the signature bytes stay valid, so the refusal
    // comes from the id alone.
    raw[2] = static_cast<char>(raw[2] ^ 0x01);
    wrong_id[1] = base64(raw);
  }
  auto retold = lines;
  // The last line, which signs the trusted comment, is kept as it was and so no longer matches
  // this text.
  retold[2] = "trusted comment: version:9.9.9";
  std::string changed = kNewProgram;
  // Byte 5 is the n of "new", which becomes N; the length stays at 20, so size cannot give the
  // change away.
  changed[5] = static_cast<char>(changed[5] ^ 0x20);

  // The error is the start of the expected text, which leaves open details such as the altered key
  // id.
  struct Case {
    const char* what;
    std::string bytes;
    std::string signature;
    std::string error;
  };
  // The older package is validly signed, comment included. It is refused only because the comment
  // names 0.3.10 while the manifest offers 0.3.17, which stops an old release from being passed
  // off as a new one.
  const std::vector<Case> cases = {
      {"another key", kNewProgram, theirs,
       "Update signature refused: signed with key " + theirs_id + ", expected key " + ours_id},
      {"another key under our id", kNewProgram, joined(forged),
       "Update signature refused: the signature does not match the data"},
      {"a changed byte", changed, good, "Update signature refused: the signature does not match the data"},
      {"a wrong key id", kNewProgram, joined(wrong_id), "Update signature refused: signed with key "},
      {"a changed trusted comment", kNewProgram, joined(retold),
       "Update signature refused: the trusted comment's signature does not match"},
      {"an older package offered as newer", kNewProgram, sign(kNewProgram, "version:0.3.10"),
       "Update signature refused: its trusted comment does not name version 0.3.17"},
      {"no signature", kNewProgram, "", "Update signature refused: invalid signature: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    app.shell.clear();
    serve("0.3.17", c.bytes, c.signature);
    Answer a = app.call("install_update");
    EXPECT_FALSE(a.ok);
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the expected error.
    EXPECT_EQ(a.text.rfind(c.error, 0), 0u) << a.text;
    expect_untouched();
  }
}

// A package is held whole in memory for its check, up to a ceiling well above
// the program's size (lowered here).
TEST_F(Updates, APackageOverItsCeilingIsRefused) {
  // 20 + 2048 = 2068 bytes, above the first ceiling of 1024 and below the second of 4096. The same
  // signed package is refused and then installed, so size is the only reason for the refusal.
  const std::string large = kNewProgram + std::string(2048, '\x90');
  serve("0.3.17", large, sign(large, "version:0.3.17"));
  set_updater_overrides({base64(read_file(dir + "/ours.pub")), program, 1024});
  Answer a = app.call("install_update");
  EXPECT_EQ(a.text, "Could not download the update: the body is larger than 1 KiB");
  expect_untouched();
  set_updater_overrides({base64(read_file(dir + "/ours.pub")), program, 4096});
  EXPECT_TRUE(app.call("install_update").ok);
  EXPECT_EQ(read_file(program), large);
}

TEST_F(Updates, NoNewerVersionIsNoUpdate) {
  // A pre-release sorts before its release, so 0.3.16-rc.1 is older than 0.3.16, and build
  // metadata does not count, so 0.3.16+build.7 is equal to it. A 204 answer means no update
  // without any manifest.
  const std::vector<std::pair<int, std::string>> answers = {
      {200, json{{"version", "0.3.16"}, {"url", "x"}, {"signature", "x"}}.dump()},
      {200, json{{"version", "0.3.2"}, {"url", "x"}, {"signature", "x"}}.dump()},  // not a text comparison
      {200, json{{"version", "0.3.16-rc.1"}, {"url", "x"}, {"signature", "x"}}.dump()},
      {200, json{{"version", "0.3.16+build.7"}, {"url", "x"}, {"signature", "x"}}.dump()},
      {204, ""},
  };
  for (const auto& [status, body] : answers) {
    SCOPED_TRACE(body);
    fake.reply("GET", kManifestPath, status, body);
    EXPECT_EQ(app.call("check_update_available").text, kNoUpdate);
    Answer a = app.call("install_update");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "No update available");
  }
  EXPECT_TRUE(fake.requests_to(kPackagePath).empty());
  expect_untouched();
}

TEST_F(Updates, ManifestFailuresAreTheCommandsErrors) {
  // The errors are matched by their start. In the last case the manifest is well formed, but the
  // notes alone fill 16 KiB, so the whole body is over the limit.
  const std::vector<std::tuple<int, std::string, std::string>> cases = {
      {500, "{}", "Update server answered HTTP 500"},
      {200, "not json", "Invalid update manifest: "},
      {200, R"({"version":"0.3.17","url":"x"})", "Invalid update manifest: missing field `signature`"},
      {200, R"({"version":"latest","url":"x","signature":"x"})", "Invalid update manifest: not a semantic version"},
      {200, json{{"version", "0.3.17"}, {"url", "x"}, {"signature", "x"}, {"notes", std::string(16 * 1024, 'n')}}.dump(),
       "Invalid update manifest: the body is larger than 16 KiB"},
  };
  for (const auto& [status, body, error] : cases) {
    SCOPED_TRACE(body);
    fake.reply("GET", kManifestPath, status, body);
    // Checking and installing have to report a bad manifest in the same words.
    for (const char* cmd : {"check_update_available", "install_update"}) {
      Answer a = app.call(cmd);
      EXPECT_FALSE(a.ok);
      EXPECT_EQ(a.text.rfind(error, 0), 0u) << cmd << ": " << a.text;
    }
  }
  // The service still gives the oversized manifest from the last case, yet the key's error is
  // expected: an unusable key is reported ahead of anything wrong with the manifest.
  set_updater_overrides({"bm90IGEga2V5", program});
  Answer a = app.call("check_update_available");
  EXPECT_EQ(a.text.rfind("Invalid updater public key: ", 0), 0u) << a.text;
  expect_untouched();
}

TEST_F(Updates, VersionsCompareAsSemanticVersions) {
  // The number is the exact result expected, 1 or 0, and the swapped call has to give its
  // negative. The pre-release pairs cover the ordering rules: numbers compare as numbers (10 over
  // 2), words rank above numbers, and a longer list beats its own beginning.
  const std::vector<std::tuple<const char*, const char*, int>> ordered = {
      {"0.3.17", "0.3.16", 1},        {"0.10.0", "0.9.9", 1},          {"1.0.0", "1.0.0-rc.1", 1},
      {"1.0.0-beta", "1.0.0-alpha", 1}, {"1.0.0-alpha.beta", "1.0.0-alpha.1", 1}, {"1.0.0-10", "1.0.0-2", 1},
      {"1.0.0-alpha.1", "1.0.0-alpha", 1}, {"1.0.0+a", "1.0.0+b", 0},   {"0.3.16", "0.3.16", 0},
  };
  for (const auto& [a, b, sign] : ordered) {
    auto va = parse_semantic_version(a), vb = parse_semantic_version(b);
    ASSERT_TRUE(va && vb) << a << " " << b;
    EXPECT_EQ(compare_versions(*va, *vb), sign) << a << " vs " << b;
    EXPECT_EQ(compare_versions(*vb, *va), -sign) << b << " vs " << a;
  }
  // Missing or empty parts, a leading v and leading zeros in numbers are refused rather than
  // repaired.
  for (const char* bad : {"1.0", "v1.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "1..0", "1.0.0+", ""})
    EXPECT_FALSE(parse_semantic_version(bad)) << bad;
}

// Runs the check flow directly and compares what the user would see. A check made at start stays
// quiet when there is nothing new or the server fails, while one the user asked for reports both;
// an offer is shown even at start.
TEST_F(Updates, TheCheckFlowShowsItsDialogs) {
  const std::string offer =
      "ask Update available: Version 0.3.17 is available (you have 0.3.16). Update now? The app will restart to "
      "finish.";
  // setup changes the service or the overrides for one case, and answer is what the shell double
  // replies to a question. actions holds the start of each expected action, in order.
  struct Case {
    const char* what;
    std::function<void()> setup;
    bool interactive;
    bool answer;
    std::vector<std::string> actions;
    bool installed;
  };
  const std::vector<Case> cases = {
      {"nothing new, asked", [&] { fake.reply("GET", kManifestPath, 204, ""); }, true, false,
       {"message Check for Updates: You're on the latest version."}, false},
      {"nothing new, at start", [&] { fake.reply("GET", kManifestPath, 204, ""); }, false, false, {}, false},
      {"server error, asked", [&] { fake.reply("GET", kManifestPath, 500, "{}"); }, true, false,
       {"message Check for Updates: Could not check for updates: Update server answered HTTP 500"}, false},
      {"server error, at start", [&] { fake.reply("GET", kManifestPath, 500, "{}"); }, false, false, {}, false},
      {"no updater, asked", [&] { set_updater_overrides({"", program}); }, true, false,
       {"message Check for Updates: Could not check for updates: Invalid updater public key: expected a minisign "
        "public key"},
       false},
      {"later", [&] { serve("0.3.17", kNewProgram, sign(kNewProgram, "version:0.3.17")); }, false, false, {offer},
       false},
      {"update, bad package", [&] { serve("0.3.17", kNewProgram, sign(kNewProgram, "version:0.3.17", "theirs")); },
       false, true, {offer, "message Update failed: The update could not be installed: Update signature refused: "},
       false},
      {"update", [&] { serve("0.3.17", kNewProgram, sign(kNewProgram, "version:0.3.17")); }, false, true,
       {offer, "restart"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Everything a case can change is reset before its setup runs, because setup may replace these
    // overrides, as the case without an updater does.
    set_updater_overrides({base64(read_file(dir + "/ours.pub")), program});
    write_file(program, kOldProgram);
    fake.clear_requests();
    app.shell.clear();
    app.shell.answer_questions = c.answer;
    c.setup();
    run_update_check(app.app, c.interactive);
    auto actions = app.shell.actions();
    // The sizes have to agree before the loop below indexes both lists; with no expected actions
    // this is the whole check that nothing was shown.
    ASSERT_EQ(actions.size(), c.actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) EXPECT_EQ(actions[i].rfind(c.actions[i], 0), 0u) << actions[i];
    // The middle of this message names key ids that are new in every run, so only its start and
    // its end are compared.
    if (std::string_view(c.what) == "update, bad package")
      EXPECT_TRUE(actions.back().ends_with("\n\nPlease try again later.")) << actions.back();
    EXPECT_EQ(read_file(program), c.installed ? kNewProgram : kOldProgram);
  }
  // The log runs across all cases, so each line here only has to come from one of them.
  EXPECT_TRUE(log.has("info|User deferred update to 0.3.17"));
  EXPECT_TRUE(log.has("info|Downloading and installing update 0.3.17\u2026"));
  EXPECT_TRUE(log.has("info|No update available (on latest version)"));
  EXPECT_TRUE(log.has("error|Update check failed: Update server answered HTTP 500"));
}

TEST_F(Updates, CheckForUpdatesAnswersAtOnceAndReportsInADialog) {
  fake.reply("GET", kManifestPath, 204, "");
  EXPECT_EQ(app.call("check_for_updates").text, "null");
  // The command answers before the check is done, so the dialog can be expected only after the
  // background work has finished.
  app.runtime.drain();
  auto actions = app.shell.actions();
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0], "message Check for Updates: You're on the latest version.");
}

// Works on the cool-down file alone. The state folder does not exist when a test begins, because
// fresh_state_dir removes it and does not make it again.
class UpdateCheckCooldown : public ::testing::Test {
 protected:
  void SetUp() override {
    state_dir = fresh_state_dir();
    ASSERT_FALSE(state_dir.empty());
  }
  void save(const std::string& text) {
    fs::create_directories(state_dir);
    write_file(state_dir + "/update_check.json", text);
  }
  std::string state_dir;
};

TEST_F(UpdateCheckCooldown, TheStartUpCheckWaitsTwentyThreeHours) {
  using std::chrono::seconds;
  // A fixed time makes the ages exact. The wait is 23 × 3600 = 82,800 s, so an age of 82,799 s is
  // still too early and 82,800 s is due.
  const std::int64_t now = 1'800'000'000;
  const auto at = std::chrono::system_clock::time_point(seconds(now));
  auto epoch = [](std::int64_t t) { return R"({"last_check_epoch":)" + std::to_string(t) + "}"; };
  // A file that cannot be read as a whole number of seconds counts as no earlier check, so a
  // damaged file cannot block checks for good. A time in the future is not due. The repeated
  // member has its recent time last, so a reader that let the last one win would fail that case.
  const std::vector<std::tuple<const char*, std::optional<std::string>, bool>> cases = {
      {"no file", std::nullopt, true},
      {"empty file", "", true},
      {"never", epoch(0), true},
      {"82,799 s ago", epoch(now - 82'799), false},
      {"exactly 82,800 s ago", epoch(now - 82'800), true},
      {"long ago", epoch(now - 1'000'000), true},
      {"an hour ahead", epoch(now + 3'600), false},
      {"array form, recent", "[" + std::to_string(now - 10) + "]", false},
      {"other members ignored", R"({"other":"x","last_check_epoch":)" + std::to_string(now - 10) + "}", false},
      {"repeated member", R"({"last_check_epoch":1,"last_check_epoch":)" + std::to_string(now - 10) + "}", true},
      {"trailing text", epoch(now - 10) + "x", true},
      {"negative", epoch(-5), true},
      {"fractional", R"({"last_check_epoch":)" + std::to_string(now - 10) + ".5}", true},
      {"string", R"({"last_check_epoch":")" + std::to_string(now - 10) + R"("})", true},
      {"not UTF-8", "\xff\xfe", true},
  };
  for (const auto& [what, content, due] : cases) {
    // Clears the file of the case before, so that "no file" really has none.
    fs::remove_all(state_dir);
    if (content) save(*content);
    EXPECT_EQ(should_check_updates_on_open(at), due) << what;
  }
  // A clock set before 1970 never checks.
  save(epoch(now - 1'000'000));
  EXPECT_FALSE(should_check_updates_on_open(std::chrono::system_clock::time_point(seconds(-10))));
}

// The clock is read before and after the call, in whole seconds, and the recorded time has to lie
// between the two readings.
TEST_F(UpdateCheckCooldown, TheTimeIsRecordedAsCompactJson) {
  auto secs = [] {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  };
  auto before = secs();
  record_update_check();
  auto after = secs();
  std::string text = read_file(state_dir + "/update_check.json");
  ASSERT_EQ(text.rfind(R"({"last_check_epoch":)", 0), 0u) << text;
  ASSERT_EQ(text.back(), '}');
  // The text before the number is 20 characters long, and the closing brace is one more, hence
  // size - 21 digits.
  auto value = std::stoll(text.substr(20, text.size() - 21));
  EXPECT_GE(value, before);
  EXPECT_LE(value, after);
  EXPECT_FALSE(should_check_updates_on_open());
}

// Covers both outcomes of scheduling: skipped inside the cool-down, then run once the record is
// gone. The failing server shows that the time is recorded whatever the check's result.
TEST_F(UpdateCheckCooldown, TheStartUpCheckRecordsItsTimeAfterFiveSecondsEvenWhenItFails) {
  fake::FakeService fake;
  fake.reply("GET", kManifestPath, 500, "{}");
  setenv("DESKTOP_BF_BASE_URL", fake.url().c_str(), 1);
  LogText log;
  {
    // Within the cool-down: nothing is started.
    TestApp app;
    record_update_check();
    schedule_update_check_on_open(app.app);
    EXPECT_TRUE(log.has("info|Skipping on-open update check (within cooldown window)"));
  }
  // The first application was destroyed at the end of its block, which waits for its tasks, so a
  // check started by mistake would have reached the service by now.
  EXPECT_TRUE(fake.requests_to(kManifestPath).empty());

  // Without the file the check is due again.
  fs::remove_all(state_dir);
  TestApp app;
  auto started = std::chrono::system_clock::now();
  schedule_update_check_on_open(app.app);
  // The limit of 15 s leaves room for the five-second delay before the request.
  ASSERT_TRUE(fake.wait_for_request(kManifestPath, 15'000));
  // The request arrives before the check has ended; its error line is certain to be in the log
  // only after this wait.
  app.runtime.drain();
  auto recorded = read_file(state_dir + "/update_check.json");
  auto value = std::stoll(recorded.substr(20, recorded.size() - 21));
  // At least five seconds after scheduling, which shows that the time is taken when the check runs
  // and not when it is scheduled.
  EXPECT_GE(value, std::chrono::floor<std::chrono::seconds>(started.time_since_epoch()).count() + 5);
  EXPECT_TRUE(log.has("error|Update check failed: Update server answered HTTP 500"));
  EXPECT_TRUE(app.shell.actions().empty());  // nothing is shown for a failed check at start
}

}  // namespace
