#include "base/flat_json_object.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/small_sort.h"
#include "base/utf8_text.h"

namespace corvane {
namespace {

static_assert(std::endian::native == std::endian::little);

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;
constexpr std::size_t kMostMembers = 32;

std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The bytes of `w` that end a run of plain string bytes: '"', '\\', a
// control character or a byte of a multi-byte character, each marked by its
// high bit. The lowest mark is exact (a borrow only marks a byte above a
// byte that is marked itself), which is all the scan needs.
std::uint64_t string_stops(std::uint64_t w) {
  auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHighs;
  return below_space | zero_bytes(w ^ (kOnes * '"')) | zero_bytes(w ^ (kOnes * '\\')) | (w & kHighs);
}

bool is_space(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

struct Member {
  const char* key;  // with its quotes
  const char* value;
  std::uint32_t key_size, value_size;
  // The key's first eight bytes (inside its quotes) as a big-endian number,
  // zero-padded: ordering by it orders by the bytes, since a key holds no
  // zero byte. Only keys that agree on it are compared whole.
  std::uint64_t order;

  std::string_view name() const { return {key + 1, key_size - 2u}; }
};

bool key_before(const Member& a, const Member& b) {
  if (a.order != b.order) return a.order < b.order;
  return a.name() < b.name();
}

bool same_key(const Member& a, const Member& b) { return a.order == b.order && a.name() == b.name(); }

class Reader {
 public:
  explicit Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  // The members, or false when the text is not an object this way takes.
  bool read(Member* members, std::size_t& count) {
    skip_space();
    if (!take('{')) return false;
    skip_space();
    if (!take('}')) {
      for (;;) {
        if (count == kMostMembers) return false;
        Member& m = members[count++];
        if (!key(m)) return false;
        skip_space();
        if (!take(':')) return false;
        skip_space();
        if (!value(m)) return false;
        skip_space();
        if (take(',')) {
          skip_space();
          continue;
        }
        if (take('}')) break;
        return false;
      }
    }
    skip_space();
    return p_ == end_;
  }

 private:
  void skip_space() {
    while (p_ < end_ && is_space(*p_)) ++p_;
  }
  bool take(char c) {
    if (p_ >= end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  // A string at p_, in valid UTF-8 and without control characters; with
  // `escapes`, the escapes the writer writes itself are taken as they
  // stand, otherwise none is.
  bool string(bool escapes) {
    if (!take('"')) return false;
    const char* start = p_ - 1;
    bool ascii = true;
    for (;;) {
      // Eight plain bytes at a time, up to the first byte to look at.
      while (end_ - p_ >= 8) {
        std::uint64_t stops = string_stops(load8(p_));
        if (stops == 0) {
          p_ += 8;
          continue;
        }
        p_ += std::countr_zero(stops) / 8;
        break;
      }
      if (p_ >= end_) return false;
      auto c = static_cast<unsigned char>(*p_);
      if (c == '"') break;
      if (c == '\\') {
        std::size_t n = escapes ? written_escape() : 0;
        if (n == 0) return false;
        p_ += n;
        continue;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) ascii = false;
      ++p_;
    }
    ++p_;
    return ascii || is_valid_utf8(std::string_view(start, static_cast<std::size_t>(p_ - start)));
  }

  // The escape at p_ when it is the one the writer would write: the short
  // forms, and \u00xx (lowercase) for a control character without one.
  // Its length, or 0.
  std::size_t written_escape() const {
    if (end_ - p_ < 2) return 0;
    switch (p_[1]) {
      case '"': case '\\': case 'b': case 'f': case 'n': case 'r': case 't': return 2;
      case 'u': break;
      default: return 0;
    }
    if (end_ - p_ < 6 || p_[2] != '0' || p_[3] != '0') return 0;
    char hi = p_[4], lo = p_[5];
    bool lo_hex = (lo >= '0' && lo <= '9') || (lo >= 'a' && lo <= 'f');
    if ((hi != '0' && hi != '1') || !lo_hex) return 0;
    int c = (hi - '0') * 16 + (lo <= '9' ? lo - '0' : lo - 'a' + 10);
    return c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r' ? 0 : 6;
  }

  bool key(Member& m) {
    m.key = p_;
    if (!string(false)) return false;
    m.key_size = static_cast<std::uint32_t>(p_ - m.key);
    std::size_t n = m.key_size - 2u;
    if (end_ - (m.key + 1) >= 8) {
      std::uint64_t w = __builtin_bswap64(load8(m.key + 1));
      m.order = n >= 8 ? w : w & ~(~0ull >> (8 * n));
    } else {
      m.order = 0;
      for (std::size_t i = 0; i < 8; ++i)
        m.order = m.order << 8 | (i < n ? static_cast<unsigned char>(m.key[1 + i]) : 0u);
    }
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - p_) < word.size() || std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    p_ += word.size();
    return true;
  }

  // An integer of at most 18 digits (any such fits), without a leading zero
  // or a sign on zero: written as it stands.
  bool integer() {
    const char* start = p_;
    if (p_ < end_ && *p_ == '-') ++p_;
    const char* digits = p_;
    while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
    std::size_t n = static_cast<std::size_t>(p_ - digits);
    if (n == 0 || n > 18) return false;
    return *digits != '0' || (n == 1 && digits == start);
  }

  bool value(Member& m) {
    if (p_ >= end_) return false;
    m.value = p_;
    char c = *p_;
    bool ok = c == '"'   ? string(true)
              : c == 't' ? literal("true")
              : c == 'f' ? literal("false")
              : c == 'n' ? literal("null")
                         : integer();
    if (!ok) return false;
    m.value_size = static_cast<std::uint32_t>(p_ - m.value);
    // What ends a value here: white space, a comma or the closing brace
    // ("1.5", "1e3" and "truex" go to the full path).
    return p_ < end_ && (*p_ == ',' || *p_ == '}' || is_space(*p_));
  }

  const char* p_;
  const char* end_;
};

}  // namespace

bool append_flat_json_object(std::string& out, std::string_view text) {
  // Member sizes are kept in 32 bits.
  if (text.size() > UINT32_MAX) return false;
  Member members[kMostMembers];  // only the ones read are set
  std::size_t count = 0;
  if (!Reader(text).read(members, count)) return false;
  // Stable, as the full path orders them: among equal keys the last
  // written stays last, and is the one kept.
  insertion_sort(members, count, key_before);

  std::size_t size = 2;
  for (std::size_t i = 0; i < count; ++i) size += members[i].key_size + members[i].value_size + 2;
  std::size_t mark = out.size();
  out.resize(mark + size);
  char* w = out.data() + mark;
  *w++ = '{';
  bool first = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + 1 < count && same_key(members[i + 1], members[i])) continue;  // a later one wins
    if (!first) *w++ = ',';
    first = false;
    std::memcpy(w, members[i].key, members[i].key_size);
    w += members[i].key_size;
    *w++ = ':';
    std::memcpy(w, members[i].value, members[i].value_size);
    w += members[i].value_size;
  }
  *w++ = '}';
  out.resize(static_cast<std::size_t>(w - out.data()));
  return true;
}

}  // namespace corvane
