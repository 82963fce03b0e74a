// The file store's records: the lenient size, required `ok`, the array form
// with its optional tail, and the writer's fixed key order.
#include <gtest/gtest.h>

#include "service/vaultry_records.h"

using namespace corvane;

namespace {

// One value of `file_size` with either the size it reads as or the start of its error. With an
// error set, `size` is not looked at.
struct SizeCase {
  const char* size_json;  // the value of file_size
  // An empty optional together with a null `error` means that the value reads and is null.
  std::optional<std::int64_t> size;
  const char* error;      // nullptr: read
};

// The text goes in unquoted, so a case that wants a JSON string must bring its own quotes. The
// entry is wrapped in a whole list answer, which is why the errors end in the path
// `files[0].file_size`.
std::string entry_with_size(const char* size_json) {
  return std::string(R"({"ok":true,"files":[{"id":"a","file_size":)") + size_json + "}]}";
}

}  // namespace

TEST(VaultryRecords, LenientFileSize) {
  // A string may hold one sign and decimal digits, leading zeros included, and nothing else: no
  // spaces, fraction, exponent or underscore. 9223372036854775808 is one more than INT64_MAX and
  // fails in both forms, with a different message for the string than for the number. Bare `1.0`
  // and `1e3` give the overflow message too, although their values would fit.
  const std::vector<SizeCase> cases = {
      {"42", 42, nullptr},
      {"-5", -5, nullptr},
      {"9223372036854775807", INT64_MAX, nullptr},
      {"null", std::nullopt, nullptr},
      {R"("00042")", 42, nullptr},
      {R"("+7")", 7, nullptr},
      {R"("-0")", 0, nullptr},
      {R"("-9223372036854775808")", INT64_MIN, nullptr},
      {R"(" 1")", {}, "cannot parse ' 1' as i64"},
      {R"("1 ")", {}, "cannot parse '1 ' as i64"},
      {R"("4.2")", {}, "cannot parse '4.2' as i64"},
      {R"("1e3")", {}, "cannot parse '1e3' as i64"},
      {R"("")", {}, "cannot parse '' as i64"},
      {R"("+")", {}, "cannot parse '+' as i64"},
      {R"("+-1")", {}, "cannot parse '+-1' as i64"},
      {R"("1_000")", {}, "cannot parse '1_000' as i64"},
      {R"("9223372036854775808")", {}, "cannot parse '9223372036854775808' as i64"},
      {"1.0", {}, "i64 overflow"},
      {"1e3", {}, "i64 overflow"},
      {"9223372036854775808", {}, "i64 overflow"},
      {"true", {}, "unexpected type for i64 field: boolean `true`"},
      {"[1]", {}, "unexpected type for i64 field: sequence"},
  };
  for (const auto& c : cases) {
    auto r = read_text<VaultryListResponse>(entry_with_size(c.size_json));
    if (c.error) {
      ASSERT_FALSE(r.ok()) << c.size_json;
      // The path comes after the message, so the table holds the first part alone.
      EXPECT_EQ(r.error(), std::string(c.error) + " at `files[0].file_size`") << c.size_json;
    } else {
      ASSERT_TRUE(r.ok()) << c.size_json << ": " << r.error();
      EXPECT_EQ(r->files->at(0).file_size, c.size) << c.size_json;
    }
  }
  // The key itself must be there, even though its value may be null.
  auto missing = read_text<VaultryListResponse>(R"({"ok":true,"files":[{"id":"a"}]})");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing field `file_size` at `files[0]`");
}

// Each record can be written as an object or as an array, and the two forms treat missing parts
// differently: an object may leave out a key where the array still needs the element.
TEST(VaultryRecords, ResponseShapes) {
  struct Case {
    const char* text;
    bool reads;
  };
  // Unknown keys are skipped, whatever they hold, but a known key given twice is an error, and so
  // is anything after the closing brace. As an array the list needs two or three elements: `files`
  // may be null there but not absent, and `total` may be left off.
  const std::vector<Case> list_cases = {
      {R"({"ok":true})", true},
      {R"({"ok":false,"files":[],"total":3})", true},
      {R"({"files":[]})", false},
      {R"({"ok":null})", false},
      {R"({"ok":"true"})", false},
      {R"({"ok":true,"total":1.5})", false},
      {R"({"ok":true,"total":"3"})", false},
      {R"({"ok":true,"files":[null]})", false},
      {R"({"ok":true,"files":{}})", false},
      {R"({"ok":true,"x":{"nested":[1,{"y":null}]}})", true},
      {R"({"ok":true,"ok":true})", false},
      {R"({"ok":true} {})", false},
      {R"("ok")", false},
      {"", false},
      {R"([true,[],5])", true},
      {R"([true,null])", true},
      {R"([true])", false},
      {R"([true,[],5,1])", false},
      // An entry as an array: six elements are enough, five or ten are not.
      {R"({"ok":true,"files":[["id","a.txt",3,"3 B","text/plain","2024-01-01"]]})", true},
      {R"({"ok":true,"files":[["id","a.txt",3,"3 B","text/plain"]]})", false},
      {R"({"ok":true,"files":[["id","a.txt",3,"3 B","text/plain","t",true,"u","s",1]]})", false},
      {R"({"ok":true,"files":[{"id":"a","id":"b","file_size":1}]})", false},
  };
  for (const auto& c : list_cases) EXPECT_EQ(read_text<VaultryListResponse>(c.text).ok(), c.reads) << c.text;

  auto arr = read_text<VaultryListResponse>(R"([true,[],5])");
  ASSERT_TRUE(arr.ok());
  EXPECT_EQ(arr->total, 5);
  // The message names the full number of elements, 3, although two are enough to read.
  EXPECT_EQ(read_text<VaultryListResponse>(R"([true])").error(),
            "invalid length 1, expected struct VaultryListResponse with 3 elements");
  auto short_entry = read_text<VaultryListResponse>(R"({"ok":true,"files":[["id","a.txt",3,"3 B","text/plain"]]})");
  // As above, the message asks for all 9 elements where six would do.
  EXPECT_EQ(short_entry.error(), "invalid length 5, expected struct VaultryFileEntry with 9 elements at `files[0]`");

  // A null `file` and a missing one both read, and `ok` must be present. `[true]` fails because
  // the array form has no way to skip `file`.
  const std::vector<Case> share_cases = {
      {R"({"ok":true,"file":null})", true},
      {R"({"ok":true})", true},
      {R"({"ok":false,"file":{"id":"x","file_size":null}})", true},
      {R"({"file":{"id":"x","file_size":null}})", false},
      {R"([true])", false},
  };
  for (const auto& c : share_cases) EXPECT_EQ(read_text<VaultryShareResponse>(c.text).ok(), c.reads) << c.text;
  EXPECT_FALSE(read_text<VaultryShareResponse>(R"({"ok":true,"file":null})")->file.has_value());

  // `disabled` may be missing, which makes `[true]` valid here, but it may not be null or a
  // string. Missing gives 0, checked below.
  const std::vector<Case> disable_cases = {
      {R"({"ok":true})", true},       {R"({"ok":true,"disabled":4})", true}, {R"({"ok":true,"disabled":null})", false},
      {R"({"ok":true,"disabled":"4"})", false}, {R"([true])", true},       {R"({"disabled":4})", false},
  };
  for (const auto& c : disable_cases) EXPECT_EQ(read_text<VaultryDisableAllResponse>(c.text).ok(), c.reads) << c.text;
  EXPECT_EQ(read_text<VaultryDisableAllResponse>(R"({"ok":true})")->disabled, 0);
  EXPECT_EQ(read_text<VaultryDisableAllResponse>(R"([true,9])")->disabled, 9);

  // The entries may be missing from the object form, but `ok` may not.
  EXPECT_TRUE(read_text<VaultryUploadResponse>(R"({"ok":true})").ok());
  EXPECT_FALSE(read_text<VaultryUploadResponse>(R"({"files":[]})").ok());
  EXPECT_FALSE(read_text<VaultryUploadResponse>(R"([true])").ok());
}

TEST(VaultryRecords, EntryWritesEveryKeyInOrder) {
  // The input has its keys in another order, one unknown key and several missing ones. The output
  // must not reflect any of that: fixed order, the unknown key gone, null for what was missing,
  // and the size "12" as a number.
  auto r = read_text<VaultryListResponse>(
      R"({"ok":true,"files":[{"shared_at":"s","file_size":"12","id":"é\"x","is_public":false,"extra":1}]})");
  ASSERT_TRUE(r.ok()) << r.error();
  // The é is written as it is, while the quote is escaped again.
  EXPECT_EQ(to_json_text(r->files->at(0)),
            R"({"id":"é\"x","filename":null,"file_size":12,"file_size_formatted":null,"mime_type":null,)"
            R"("created_at":null,"is_public":false,"share_url":null,"shared_at":"s"})");
  // An entry that was never filled in is written with null for each key. The total of 57 next to a
  // single entry shows that the writer takes the number from the record and does not count.
  VaultryListResult result{{VaultryFileEntry{}}, 57};
  EXPECT_EQ(to_json_text(result),
            R"({"files":[{"id":null,"filename":null,"file_size":null,"file_size_formatted":null,"mime_type":null,)"
            R"("created_at":null,"is_public":null,"share_url":null,"shared_at":null}],"total":57})");
}
