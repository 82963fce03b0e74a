// The common record rules, shown on the watched-folder and update-check records.
#include <gtest/gtest.h>

#include "app/watched_folder.h"
#include "base/record.h"
#include "shell/update_check_state.h"

using namespace corvane;

namespace {

// Pins down how JSON text becomes a typed record and how a record becomes text again. The table
// tests hand rows of TextCase to expect_text_cases, which runs each row through read_text; the
// other tests call the readers and writers directly, because they look at the values read or the
// exact text written. Sample, declared further down, brings in the optional, defaulted and
// must-appear fields that the table tests don't cover. No test leaves state behind for another, so
// they can run in any order.
struct TextCase {
  const char* text;
  const char* error_start;  // nullptr: accepted
};

template <class T>
void expect_text_cases(const std::vector<TextCase>& cases) {
  for (const auto& c : cases) {
    auto r = read_text<T>(c.text);
    if (!c.error_start) {
      EXPECT_TRUE(r.ok()) << c.text << ": " << (r.ok() ? "" : r.error());
    } else {
      // ASSERT returns from this helper alone: the rest of the table is skipped, but the calling
      // test goes on after the call. It must stop here, since a successful result has no error to
      // read below.
      ASSERT_FALSE(r.ok()) << c.text;
      // rfind with position 0 can match only at the start, so this is a prefix test. A row may
      // therefore give just the beginning of a message, as "invalid length 3" does.
      EXPECT_EQ(r.error().rfind(c.error_start, 0), 0u) << c.text << " gave: " << r.error();
    }
  }
}

}  // namespace

TEST(Records, WatchedFolderFromRawText) {
  // The array form pairs elements with fields by position and needs exactly two here: `["/a"]` is
  // one short and `["/a",true,1]` one over, and both fail on length.
  expect_text_cases<WatchedFolder>({
      {R"({"path":"/a","recursive":true})", nullptr},
      {R"(  {"recursive":false,"path":"/a","other":[1,{"x":2}]} )", nullptr},
      {R"(["/a",true])", nullptr},
      {R"({"path":"/a"})", "missing field `recursive`"},
      {R"({"path":"/a","recursive":true,"path":"/b"})", "duplicate field `path`"},
      {R"({"path":null,"recursive":true})", "invalid type: null, expected a string"},
      {R"({"path":"/a","recursive":"yes"})", "invalid type: string \"yes\", expected a boolean"},
      {R"(["/a"])", "invalid length 1, expected struct WatchedFolder with 2 elements"},
      {R"(["/a",true,1])", "invalid length 3"},
      {R"("just text")", "invalid type: string \"just text\", expected struct WatchedFolder"},
      {R"({"path":"/a","recursive":true} x)", ""},
      {R"({"path":"/a","recursive":true}{})", ""},
  });
  // A repeated unknown key is no reason to refuse the record.
  EXPECT_TRUE(read_text<WatchedFolder>(R"({"path":"/a","recursive":true,"x":1,"x":2})").ok());
}

TEST(Records, ParsedValueKeepsTheLastRepeatedKey) {
  // json::parse has already merged the repeated key, keeping "/b", so read_parsed has no repeat
  // left to see. read_text works on the raw text and refuses the same input.
  auto parsed = json::parse(R"({"path":"/a","recursive":true,"path":"/b"})");
  auto r = read_parsed<WatchFolderRequest>(parsed);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r->path, "/b");
  auto wrong = read_parsed<WatchFolderRequest>(json(5));
  ASSERT_FALSE(wrong.ok());
  EXPECT_EQ(wrong.error(), "invalid type: integer `5`, expected struct WatchFolderRequest");
}

TEST(Records, ListOfRecordsRefusesARepeatInAnyElement) {
  auto ok = read_text<std::vector<WatchedFolder>>(R"([{"path":"/a","recursive":true},["/b",false]])");
  ASSERT_TRUE(ok.ok());
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].path, "/b");
  // Only the second element repeats a key. The error adds where it happened, counting from 0,
  // hence `[1]`.
  auto bad = read_text<std::vector<WatchedFolder>>(
      R"([{"path":"/a","recursive":true},{"path":"/b","recursive":false,"recursive":true}])");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "duplicate field `recursive` at `[1]`");
}

TEST(Records, WriterUsesDeclaredOrderAndEscapes) {
  // The path itself is C:\Users\a "b"; in the JSON text each backslash is doubled and each quote
  // gets a backslash.
  WatchedFolder f{"C:\\Users\\a \"b\"", true};
  EXPECT_EQ(to_json_text(f), R"({"path":"C:\\Users\\a \"b\"","recursive":true})");
  std::vector<WatchedFolder> list{{"/a", false}, {"/b", true}};
  EXPECT_EQ(to_json_text(list), R"([{"path":"/a","recursive":false},{"path":"/b","recursive":true}])");
  // Round trip.
  auto back = read_text<std::vector<WatchedFolder>>(to_json_text(list));
  ASSERT_TRUE(back.ok());
  EXPECT_EQ((*back)[1].path, "/b");
}

TEST(Records, UpdateCheckState) {
  // The number rows separate two failures: -1 is an integer outside the range, so the value is
  // invalid, while 1.5 is already the wrong type.
  expect_text_cases<UpdateCheckState>({
      {R"({"last_check_epoch":1700000000})", nullptr},
      {R"({"last_check_epoch":0,"extra":"x"})", nullptr},
      {R"([1700000000])", nullptr},
      {R"({"last_check_epoch":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"last_check_epoch":1.5})", "invalid type: floating point `1.5`, expected u64"},
      {R"({"last_check_epoch":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"last_check_epoch":1,"last_check_epoch":2})", "duplicate field `last_check_epoch`"},
      {R"([])", "invalid length 0, expected struct UpdateCheckState with 1 element"},
      {R"({})", "missing field `last_check_epoch`"},
      {"", ""},
  });
  EXPECT_EQ(to_json_text(UpdateCheckState{42}), R"({"last_check_epoch":42})");
  // This is 2^64 - 1, the largest u64. Reading it by way of a signed integer or a double would
  // lose the value.
  auto big = read_text<UpdateCheckState>(R"({"last_check_epoch":18446744073709551615})");
  ASSERT_TRUE(big.ok());
  EXPECT_EQ(big->last_check_epoch, 18446744073709551615ull);
}

namespace {
// Optional, defaulted and must-appear fields, as the service's records use them.
struct Sample {
  std::string id;
  std::optional<std::int64_t> size;
  std::optional<std::string> note;
  std::int64_t count = 0;
  static constexpr std::string_view record_name = "Sample";
  static constexpr auto fields() {
    // The order here is both the order of writing and the order of the array form. must_appear
    // demands the key while still taking null as its value; note has no such mark, so leaving it
    // out reads as no value.
    return std::tuple{field("id", &Sample::id), field("size", &Sample::size).must_appear(),
                      field("note", &Sample::note), field("count", &Sample::count).defaulted()};
  }
};
}  // namespace

TEST(Records, OptionalDefaultedAndMustAppearFields) {
  auto a = read_text<Sample>(R"({"id":"x","size":null})");
  ASSERT_TRUE(a.ok()) << a.error();
  EXPECT_FALSE(a->size.has_value());
  EXPECT_FALSE(a->note.has_value());
  EXPECT_EQ(a->count, 0);
  EXPECT_EQ(to_json_text(*a), R"({"id":"x","size":null,"note":null,"count":0})");

  EXPECT_EQ(read_text<Sample>(R"({"id":"x"})").error(), "missing field `size`");
  // A default covers an absent key only. A null that is present is still read as an i64 and
  // refused.
  EXPECT_EQ(read_text<Sample>(R"({"id":"x","size":1,"count":null})").error(),
            "invalid type: null, expected i64 at `count`");
  // The array form may stop only before defaulted fields.
  auto b = read_text<Sample>(R"(["x",5,null])");
  ASSERT_TRUE(b.ok());
  EXPECT_EQ(*b->size, 5);
  // Two of four elements are given and the next one, note, is optional but not defaulted. It may
  // be missing from an object, yet not from an array.
  EXPECT_EQ(read_text<Sample>(R"(["x",5])").error(), "invalid length 2, expected struct Sample with 4 elements");
}

TEST(Records, UntypedValuesAreWrittenWithSortedKeys) {
  // Untyped reading accepts the repeated "b" and keeps the last value, 4. Sorting applies at each
  // level, so "c" comes before "d" inside "a" too.
  auto v = read_text<json>(R"({"b":1,"a":{"d":2,"c":3},"b":4})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(dump_json(*v), R"({"a":{"c":3,"d":2},"b":4})");
  // Invalid UTF-8 is replaced, never thrown on.
  EXPECT_NO_THROW(dump_json(json(std::string("\xff\xfe"))));
}

TEST(Records, DeepNestingIsRefusedNotACrash) {
  std::string deep(100000, '[');
  // The brackets balance, so depth is the only reason left to refuse this text.
  auto r = read_text<json>(deep + std::string(100000, ']'));
  ASSERT_FALSE(r.ok());
  EXPECT_FALSE(parse_json_value(deep).has_value());
  // A hundred levels must still pass, so the depth limit can't be lowered below that.
  auto fine = read_text<json>(std::string(100, '[') + std::string(100, ']'));
  EXPECT_TRUE(fine.ok());
}
