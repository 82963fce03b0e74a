#include "base/json_rewrite.h"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <deque>
#include <vector>

#include "base/json_text.h"

namespace corvane {
namespace {

namespace dom = simdjson::dom;

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  std::size_t run = 0;  // start of the bytes not written yet
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s.data() + run, i - run);
    run = i + 1;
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

struct Member {
  std::string_view key;
  dom::element value;
};

// One member list per nesting level. A deque, so growing it for a deeper
// level leaves the lists of the levels being written where they are.
using MemberLists = std::deque<std::vector<Member>>;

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
      case dom::element_type::INT64: out_ += std::to_string(e.get_int64().value_unsafe()); return true;
      case dom::element_type::UINT64: out_ += std::to_string(e.get_uint64().value_unsafe()); return true;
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
    // Stable, so among equal keys the last one written stays last.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.key < b.key; });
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
