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

#include "base/flat_json_object.h"
#include "base/json_text.h"
#include "base/small_sort.h"

namespace corvane {
namespace {

namespace dom = simdjson::dom;

// Writes into a string through a pointer: room is made before each piece
// (the string grows by doubling, as it would by itself), and the string's
// length is settled once, at the end. The writer's pieces are small and
// many, and std::string's own appends cost more than the bytes.
class TextOut {
 public:
  TextOut(std::string& s, std::size_t expected) : s_(s), mark_(s.size()) {
    s_.resize(mark_ + expected);
    p_ = s_.data() + mark_;
    end_ = s_.data() + s_.size();
  }
  void room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
  }
  void put(char c) {
    room(1);
    *p_++ = c;
  }
  void put(std::string_view v) {
    room(v.size());
    std::memcpy(p_, v.data(), v.size());
    p_ += v.size();
  }
  // Unchecked: after room().
  void put_unchecked(char c) { *p_++ = c; }
  void put_unchecked(const char* data, std::size_t n) {
    std::memcpy(p_, data, n);
    p_ += n;
  }
  // The string keeps what was written, or only what it held before.
  void finish() { s_.resize(static_cast<std::size_t>(p_ - s_.data())); }
  void drop() { s_.resize(mark_); }

 private:
  void grow(std::size_t n) {
    std::size_t used = static_cast<std::size_t>(p_ - s_.data());
    s_.resize(std::max(used + n, s_.size() * 2));
    p_ = s_.data() + used;
    end_ = s_.data() + s_.size();
  }
  std::string& s_;
  std::size_t mark_;
  char* p_;
  char* end_;
};

// Whether any of the eight bytes of `w` must be escaped in a JSON string: a
// control character, '"' or '\\'. Exact for the word as a whole (a borrow can
// only mark a byte above one that is itself marked).
bool needs_escape(std::uint64_t w) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  auto has_zero = [&](std::uint64_t v) { return (v - ones) & ~v & highs; };
  std::uint64_t below_space = (w - ones * 0x20) & ~w & highs;
  return (below_space | has_zero(w ^ (ones * '"')) | has_zero(w ^ (ones * '\\'))) != 0;
}

bool needs_escape_byte(unsigned char c) { return c < 0x20 || c == '"' || c == '\\'; }

// Where the first byte to escape is, or s.size() when there is none.
std::size_t first_to_escape(std::string_view s) {
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    if (needs_escape(w)) break;
  }
  if (i + 8 > s.size()) {
    if (s.size() < 8) {
      for (; i < s.size(); ++i)
        if (needs_escape_byte(static_cast<unsigned char>(s[i]))) return i;
      return i;
    }
    // The last eight bytes, overlapping the ones already seen.
    std::uint64_t w;
    std::memcpy(&w, s.data() + s.size() - 8, 8);
    if (!needs_escape(w)) return s.size();
  }
  while (!needs_escape_byte(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

void write_json_string(TextOut& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  std::size_t i = first_to_escape(s);
  out.room(s.size() + 2);
  out.put_unchecked('"');
  out.put_unchecked(s.data(), i);
  // Nearly every string ends here, with nothing to escape.
  for (; i < s.size(); ++i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (!needs_escape_byte(c)) {
      out.put(static_cast<char>(c));
      continue;
    }
    out.room(6);
    switch (c) {
      case '"': out.put_unchecked("\\\"", 2); break;
      case '\\': out.put_unchecked("\\\\", 2); break;
      case '\b': out.put_unchecked("\\b", 2); break;
      case '\f': out.put_unchecked("\\f", 2); break;
      case '\n': out.put_unchecked("\\n", 2); break;
      case '\r': out.put_unchecked("\\r", 2); break;
      case '\t': out.put_unchecked("\\t", 2); break;
      default: {
        const char u[6] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 0xF]};
        out.put_unchecked(u, 6);
      }
    }
  }
  out.put('"');
}

void write_double(TextOut& out, double x) {
  if (!std::isfinite(x)) {
    out.put("null");
    return;
  }
  char buf[64];
  char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, x);
  out.put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

template <class I>
void write_integer(TextOut& out, I x) {
  char buf[24];
  auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  out.put(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  TextOut o(out, s.size() + 2);
  write_json_string(o, s);
  o.finish();
}

namespace {

struct Member {
  std::string_view key;
  dom::element value;
};

// One member list per nesting level. A deque, so growing it for a deeper
// level leaves the lists of the levels being written where they are.
using MemberLists = std::deque<std::vector<Member>>;

// Stable, so among equal keys the last one written stays last.
void sort_members(std::vector<Member>& members) {
  auto before = [](const Member& a, const Member& b) { return a.key < b.key; };
  if (members.size() > 16) std::stable_sort(members.begin(), members.end(), before);
  else insertion_sort(members.data(), members.size(), before);
}

class Writer {
 public:
  Writer(TextOut& out, MemberLists& lists) : out_(out), scratch_(lists) {}

  // False when the value nests deeper than the limit; `out` then holds a
  // partial text that the caller drops.
  bool write(dom::element e, std::size_t depth) {
    switch (e.type()) {
      case dom::element_type::OBJECT: return write_object(e.get_object().value_unsafe(), depth + 1);
      case dom::element_type::ARRAY: return write_array(e.get_array().value_unsafe(), depth + 1);
      case dom::element_type::STRING: write_json_string(out_, e.get_string().value_unsafe()); return true;
      case dom::element_type::INT64: write_integer(out_, e.get_int64().value_unsafe()); return true;
      case dom::element_type::UINT64: write_integer(out_, e.get_uint64().value_unsafe()); return true;
      case dom::element_type::DOUBLE: write_double(out_, e.get_double().value_unsafe()); return true;
      case dom::element_type::BOOL: out_.put(e.get_bool().value_unsafe() ? "true" : "false"); return true;
      case dom::element_type::NULL_VALUE: out_.put("null"); return true;
    }
    return true;
  }

 private:
  bool write_array(dom::array a, std::size_t depth) {
    if (depth > kMaxJsonDepth) return false;
    out_.put('[');
    bool first = true;
    for (dom::element v : a) {
      if (!first) out_.put(',');
      first = false;
      if (!write(v, depth)) return false;
    }
    out_.put(']');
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
    out_.put('{');
    bool first = true;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i + 1 < members.size() && members[i + 1].key == members[i].key) continue;  // a later one wins
      if (!first) out_.put(',');
      first = false;
      write_json_string(out_, members[i].key);
      out_.put(':');
      // The child may reuse deeper scratch lists, never this one.
      if (!write(members[i].value, depth)) return false;
    }
    out_.put('}');
    return true;
  }

  TextOut& out_;
  MemberLists& scratch_;
};

struct ThreadState {
  dom::parser parser;
  MemberLists members;
};

}  // namespace

void append_rewritten_json(std::string& out, std::string_view text) {
  if (append_flat_json_object(out, text)) return;
  thread_local ThreadState state;
  dom::element root;
  if (state.parser.parse(text.data(), text.size()).get(root) == simdjson::SUCCESS) {
    // The written form is about as long as the text (shorter without its
    // spaces, longer where escapes are added): one allocation, mostly.
    TextOut o(out, text.size() + 16);
    if (Writer(o, state.members).write(root, 0)) {
      o.finish();
      return;
    }
    o.drop();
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
