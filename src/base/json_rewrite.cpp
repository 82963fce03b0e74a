#include "base/json_rewrite.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <deque>
#include <vector>

#include "base/json_text.h"

namespace corvane {
namespace {

namespace dom = simdjson::dom;

// Whether any of the eight bytes of `w` must be escaped in a JSON string: a
// control character, '"' or '\\'. Exact for the word as a whole (a borrow can
// only mark a byte above one that is itself marked).
bool needs_escape(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto has_zero = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
  return (below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0;
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t run = 0;  // start of the bytes not written yet
  std::size_t i = 0;
  while (i < s.size()) {
    // Nearly every string has nothing to escape: skip it a word at a time.
    if (i + 8 <= s.size()) {
      std::uint64_t w;
      std::memcpy(&w, s.data() + i, 8);
      if (!needs_escape(w)) {
        i += 8;
        continue;
      }
    }
    unsigned char c = static_cast<unsigned char>(s[i++]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - 1 - run);
    run = i;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 0xF];
    }
  }
  out.append(s.data() + run, s.size() - run);
  out += '"';
}

namespace {

void append_double(std::string& out, double x) {
  if (!std::isfinite(x)) {
    out += "null";
    return;
  }
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
  out.append(buf, static_cast<std::size_t>(end - buf));
}

template <class I>
void append_integer(std::string& out, I x) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  out.append(buf, static_cast<std::size_t>(end - buf));
}

struct Member {
  std::string_view key;
  dom::element value;
};

// One member list per nesting level. A deque, so growing it for a deeper
// level leaves the lists of the levels being written where they are.
using MemberLists = std::deque<std::vector<Member>>;

// Stable, so among equal keys the last one written stays last. Objects are
// mostly small: insertion sort needs no buffer, where a stable sort
// allocates one for every object.
void sort_members(std::vector<Member>& members) {
  auto before = [](const Member& a, const Member& b) { return a.key < b.key; };
  if (members.size() > 16) {
    std::stable_sort(members.begin(), members.end(), before);
    return;
  }
  for (std::size_t i = 1; i < members.size(); ++i) {
    Member m = members[i];
    std::size_t j = i;
    for (; j > 0 && before(m, members[j - 1]); --j) members[j] = members[j - 1];
    members[j] = m;
  }
}

class Writer {
 public:
  Writer(std::string& out, MemberLists& lists) : out_(out), scratch_(lists) {}

  // False when the value nests deeper than the limit; `out` then holds a
  // partial text that the caller drops.
  bool write(dom::element e, std::size_t depth) {
    switch (e.type()) {
      case dom::element_type::OBJECT: return write_object(e.get_object().value_unsafe(), depth + 1);
      case dom::element_type::ARRAY: return write_array(e.get_array().value_unsafe(), depth + 1);
      case dom::element_type::STRING: append_json_string(out_, e.get_string().value_unsafe()); return true;
      case dom::element_type::INT64: append_integer(out_, e.get_int64().value_unsafe()); return true;
      case dom::element_type::UINT64: append_integer(out_, e.get_uint64().value_unsafe()); return true;
      case dom::element_type::DOUBLE: append_double(out_, e.get_double().value_unsafe()); return true;
      case dom::element_type::BOOL: out_ += e.get_bool().value_unsafe() ? "true" : "false"; return true;
      case dom::element_type::NULL_VALUE: out_ += "null"; return true;
    }
    return true;
  }

 private:
  bool write_array(dom::array a, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    out_ += '[';
    bool first = true;
    for (dom::element v : a) {
      if (!first) out_ += ',';
      first = false;
      if (!write(v, depth)) return false;
    }
    out_ += ']';
    return true;
  }

  bool write_object(dom::object o, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    // The lists live as long as the thread, so a stream of objects
    // allocates nothing here once it is warm.
    if (scratch_.size() < depth) scratch_.resize(depth);
    std::vector<Member>& members = scratch_[depth - 1];
    members.clear();
    for (dom::key_value_pair kv : o) members.push_back(Member{kv.key, kv.value});
    sort_members(members);
    out_ += '{';
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;  // a later one wins
      if (!first) out_ += ',';
      first = false;
      append_json_string(out_, members[i].key);
      out_ += ':';
      // The child may reuse deeper scratch lists, never this one.
      if (!write(members[i].value, depth)) return false;
    }
    out_ += '}';
    return true;
  }

  std::string& out_;
  MemberLists& scratch_;
};

struct ThreadState {
  dom::parser parser;
  MemberLists members;
};

}  // namespace

void append_rewritten_json(std::string& out, std::string_view text) {
  thread_local ThreadState state;
  dom::element root;
  if (state.parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS) {
    std::size_t mark = out.size();
    // The written form is about as long as the text (shorter without its
    // spaces, longer where escapes are added): one allocation, mostly.
    out.reserve(mark + text.size() + 16);
    if (Writer(out, state.members).write(root, 0)) return;
    out.resize(mark);
    out += "null";
    return;
  }
  // What simdjson refuses is settled by the reference reader, so the two
  // agree also where simdjson is stricter (integers beyond 64 bits, numbers
  // beyond the range of a double) as well as on text that is not JSON.
  if (auto v = parse_json_value(text)) out += dump_json(*v);
  else out += "null";
}

}  // namespace corvane
