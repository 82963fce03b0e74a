// The relay's JSON rewriting against the reference it replaces: parsing into
// nlohmann's value tree and writing that back. Both must give the same text
// for every input, valid or not.
#include <gtest/gtest.h>

#include <random>

#include "base/json_rewrite.h"

using namespace corvane;

namespace {

std::string reference(std::string_view text) {
  auto v = parse_json_value(text);
  return dump_json(v ? *v : json(nullptr));
}

std::string nested(std::size_t depth, const std::string& open, const std::string& close, const std::string& core) {
  std::string out;
  for (std::size_t i = 0; i < depth; ++i) out += open;
  out += core;
  for (std::size_t i = 0; i < depth; ++i) out += close;
  return out;
}

std::vector<std::string> corpus() {
  std::vector<std::string> c = {
      // repeated keys, at the top and nested, of different types
      R"({"k":1,"k":2})", R"({"b":1,"a":2,"b":3})", R"({"a":{"x":1,"x":[2]},"a":{"y":3,"y":{"z":0}}})",
      R"({"":1,"":null})", R"([{"k":"v","k":"w"},{"k":1}])", R"({"k":1,"j":0,"k":2,"k":3})",
      // member order: bytes, prefixes, escaped keys, non-ASCII
      R"({"b":1,"a":2,"ab":3,"a\u0000":4,"A":5,"é":6,"z":7,"\u00e9":8,"😀":9,"~":10})",
      // numbers of every kind
      "0", "-0", "1", "-1", "9223372036854775807", "9223372036854775808", "-9223372036854775808",
      "-9223372036854775809", "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
      "-123456789012345678901234567890", "1e2", "1E+2", "1e-2", "1.0", "-0.0", "0.1", "0.30000000000000004",
      "1.5e308", "1.7976931348623157e308", "1e309", "-1e309", "1e-400", "-1e-400", "5e-324",
      "2.2250738585072014e-308", "3.141592653589793238462643383279", "1e15", "1e16", "123456789012345.6",
      "1e-5", "0.0001", "100000000000000000000.0", "[1,-1,1.5,-1.5e-7,1E400,0e0,-0E-0]",
      "01", "1.", ".1", "+1", "-", "1e", "1e+", "NaN", "Infinity", "-Infinity", "0x10",
      // escapes and control characters
      R"("\"\\\/\b\f\n\r\t")", R"("\u0000\u0001\u001f\u0020\u007f\u0080\u00e9\u2028")", R"("\ud83d\ude00")",
      R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", R"("\ud800\udbff")", R"("\x")", R"("\u12")",
      "\"tab\there\"", "\"new\nline\"", "\"del\x7f\"", R"({"\n":"\t"})",
      // UTF-8, valid and not, in values and in keys
      "\"caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80\"", "\"\xFF\"", "\"\xC0\x80\"", "\"\xED\xA0\x80\"",
      "\"\xF0\x9F\x98\"", "\"\xF4\x90\x80\x80\"", "{\"\xFE\":1}", "{\"\xC3\xA9\":1,\"e\":2}",
      // byte order mark, white space, several values, truncation
      "\xEF\xBB\xBFnull", "\xEF\xBB\xBF{\"a\":1}", " 1 ", "\t{}\n", "\r\n[]\r\n", "{} {}", "1 2", "", "   ",
      "[1,]", R"({"a":1,})", R"({"a"})", R"({"a":})", "[", "]", "{", "}", R"({"a":1)", "[1,2", "nul", "truex",
      "null", "true", "false", "\"s\"", "[]", "{}", "[[],{},[{}]]", R"({"a":[]})",
      // not JSON at all
      "hello", "not json", "<html>", "'single'", "{a:1}", "[1 2]",
  };
  // Nesting around the limit of 128, in arrays, objects and both.
  for (std::size_t d : {127, 128, 129, 1000, 1025, 5000}) {
    c.push_back(nested(d, "[", "]", "1"));
    c.push_back(nested(d, "{\"k\":", "}", "{\"b\":1,\"a\":2}"));
    c.push_back(nested(d / 2, "[{\"x\":", "}]", "[]"));
    c.push_back(nested(d, "[", "", ""));  // unclosed
  }
  return c;
}

// Random values written with duplicate keys, odd numbers, escapes and
// white space; then the same texts damaged by one byte.
class RandomJson {
 public:
  explicit RandomJson(unsigned seed) : rng_(seed) {}

  std::string value(int depth) {
    switch (pick(depth > 5 ? 5 : 7)) {
      case 0: return pick_of({"null", "true", "false"});
      case 1: return number();
      case 2: case 3: return string();
      case 4: return pick_of({"[]", "{}", "\"\""});
      case 5: {
        std::string out = "[";
        for (int i = 0, n = pick(5); i < n; ++i) out += (i ? "," : "") + space() + value(depth + 1) + space();
        return out + "]";
      }
      default: {
        std::string out = "{";
        for (int i = 0, n = pick(6); i < n; ++i) out += (i ? "," : "") + space() + key() + space() + ":" + value(depth + 1);
        return out + space() + "}";
      }
    }
  }

  std::string damaged(std::string text) {
    if (text.empty()) return "\xFF";
    std::size_t at = static_cast<std::size_t>(pick(static_cast<int>(text.size())));
    static const std::string bytes = "{}[]\",:\\0-e.\xFF\xC3 ";
    char b = bytes[static_cast<std::size_t>(pick(static_cast<int>(bytes.size())))];
    switch (pick(3)) {
      case 0: text.erase(at, 1); break;
      case 1: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), b); break;
      default: text[at] = b;
    }
    return text;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string pick_of(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(static_cast<int>(options.size())));
  }
  std::string space() { return pick_of({"", "", "", " ", "\n", "\t ", "\r\n"}); }
  std::string key() {
    // A small pool, so objects often repeat a key.
    return pick_of({"\"a\"", "\"b\"", "\"ab\"", "\"\"", "\"A\"", "\"\\u0061\"", "\"\xC3\xA9\"", "\"\\n\"", "\"z\""});
  }
  std::string number() {
    return pick_of({"0", "-0", "7", "-12", "4294967296", "9223372036854775807", "9223372036854775808",
                    "18446744073709551615", "18446744073709551616", "1.5", "-2.5e-3", "1e300", "1e400", "6.02E23",
                    "0.1", "1e-320", "123.456e1", "-0.0"});
  }
  std::string string() {
    std::string out = "\"";
    for (int i = 0, n = pick(6); i < n; ++i) {
      out += pick_of({"x", "y z", "\\\"", "\\\\", "\\/", "\\n", "\\t", "\\u0000", "\\u001F", "\\u00e9", "\\uD83D\\uDE00",
                      "\\ud800", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x7F", "\\b\\f\\r"});
    }
    return out + "\"";
  }

  std::mt19937 rng_;
};

}  // namespace

TEST(JsonRewrite, AgreesWithTheValueTreeOnTheCorpus) {
  for (const auto& text : corpus()) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_EQ(rewrite_json(text), reference(text));
  }
}

TEST(JsonRewrite, AgreesWithTheValueTreeOnRandomAndDamagedValues) {
  RandomJson gen(20240624);
  for (int i = 0; i < 3000; ++i) {
    std::string text = gen.value(0);
    for (const std::string& t : {text, gen.damaged(text), gen.damaged(gen.damaged(text))}) {
      SCOPED_TRACE(t);
      ASSERT_EQ(rewrite_json(t), reference(t));
    }
  }
}

// Flat objects, which are written straight from their text, and the near
// misses that must go the full way: both agree with the reference.
TEST(JsonRewrite, FlatObjectsAgreeWithTheValueTree) {
  std::mt19937 rng(20261226);
  auto pick = [&](std::initializer_list<const char*> options) {
    return std::string(*(options.begin() + std::uniform_int_distribution<int>(0, int(options.size()) - 1)(rng)));
  };
  for (int i = 0; i < 20000; ++i) {
    std::string text = pick({"{", " {", "\n{\t"});
    int members = std::uniform_int_distribution<int>(0, 6)(rng);
    for (int m = 0; m < members; ++m) {
      if (m) text += pick({",", " , ", ",\r\n"});
      // Long keys that agree on their first eight bytes and differ after.
      text += pick({"\"a\"", "\"b\"", "\"ab\"", "\"\"", "\"A\"", "\"\xC3\xA9\"", "\"z\"", "\"\\u0061\"", "\"\xFF\"",
                    "\"\\n\"", "\"\\\"\"", "\"updated_\"", "\"updated_at\"", "\"updated_by\"", "\"updated_a\""});
      text += pick({":", " : ", ":\t"});
      text += pick({"\"x\"", "\"in progress\"", "\"caf\xC3\xA9\"", "\"del\x7f\"", "\"\xC3\"", "\"tab\there\"",
                    "\"q\\\"\"", "\"line\\nnext\\t\\\\ \\b\\f\\r\"", "\"\\u0001\\u001f\\u007f\"",
                    "\"\\u001F\"", "\"\\u000a\\u0008\"", "\"\\/\"", "\"\\u0041\\u00e9\"", "\"\\ud83d\\ude00\"",
                    "\"\\ud800\"", "\"\\x\"", "\"\\u00\"", "\"end\\\"", "0", "-0", "7", "-12", "01",
                    "123456789012345678", "1234567890123456789",
                    "-123456789012345678", "1.5", "1e3", "true", "false", "null", "truex", "nul", "[]", "{}", "[1]"});
    }
    text += pick({"}", " }", "}\n", "} x", ""});
    SCOPED_TRACE(text);
    ASSERT_EQ(rewrite_json(text), reference(text));
  }
}

TEST(JsonRewrite, WrittenForm) {
  // The reference could be wrong the same way: a few forms spelled out.
  struct Case {
    std::string text, written;
  } cases[] = {
      {R"({"b":1,"a":{"d":[true,null],"c":"x"},"b":2})", R"({"a":{"c":"x","d":[true,null]},"b":2})"},
      {"1E2", "100.0"},
      {"-0", "0"},
      {"\"\\u0001\\u00e9\"", "\"\\u0001\xC3\xA9\""},
      {nested(128, "[", "]", ""), nested(128, "[", "]", "")},
      {nested(129, "[", "]", ""), "null"},
      {"{} x", "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_json(c.text), c.written) << c.text;
  // Appending keeps what the buffer held, also when the text is refused
  // half-way through writing.
  std::string out = "data:";
  append_rewritten_json(out, nested(129, "{\"k\":", "}", "1"));
  EXPECT_EQ(out, "data:null");
}
