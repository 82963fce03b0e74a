// Records: typed JSON objects that declare their fields once.
//
//   struct WatchedFolder {
//     std::string path;
//     bool recursive = false;
//     static constexpr std::string_view record_name = "WatchedFolder";
//     static constexpr auto fields() {
//       return std::tuple{field("path", &WatchedFolder::path),
//                         field("recursive", &WatchedFolder::recursive)};
//     }
//   };
//
// One reader applies the common rules to every record: it accepts an object
// (known keys compared byte for byte, unknown keys skipped) or an array of the
// fields in declaration order; types are strict; a required field that is
// missing or null fails; an optional (std::optional) field that is missing or
// null is absent; a `defaulted()` field takes the member's initial value when
// missing, and an array may stop only before defaulted fields. Read from raw
// text a repeated known key fails and so does anything after the value; read
// from a parsed value the last repeated key counts. An error inside a value
// names where it sits: "invalid type: null, expected a string at
// `statuses[1]`" (nothing is added for the value itself).
//
// One writer writes every field in declared order as compact JSON, an absent
// value as null.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json_text.h"
#include "base/outcome.h"

namespace corvane {

// Where the value being read sits in raw text (for repeated-key checks).
struct ReadPlace {
  const ParsedText* text = nullptr;
  std::string pointer;
  ReadPlace child(std::string_view token) const;
  ReadPlace child(std::size_t index) const;
};

// Why a value could not be read, and the member it sits in, outermost first
// ("user.email", "statuses[1]"; empty for the value itself).
struct ReadError {
  std::string text;
  std::string member;
  // Called on the way out of a record's field or a list's element.
  void inside(std::string_view key);
  void inside(std::size_t index);
  // The text with the member: "... at `statuses[1]`".
  std::string describe() const;
};

// A custom value reader: fills `out` or returns false with `error` set.
template <class M>
using ValueReader = bool (*)(const json& value, M& out, std::string& error);

template <class T, class M>
struct Field {
  std::string_view key;
  M T::*member;
  bool is_defaulted = false;
  bool is_must_appear = false;
  ValueReader<M> reader = nullptr;
  std::string_view in_key = {};  // key on reading, when it differs

  // Missing key (or missing array element) gives the member's initial value.
  constexpr Field defaulted() const { Field f = *this; f.is_defaulted = true; return f; }
  // An optional member whose key must be present (null still gives absent).
  constexpr Field must_appear() const { Field f = *this; f.is_must_appear = true; return f; }
  constexpr Field read_with(ValueReader<M> r) const { Field f = *this; f.reader = r; return f; }
  // The key read from received text, when it is not the written key.
  constexpr Field read_as(std::string_view k) const { Field f = *this; f.in_key = k; return f; }
  constexpr std::string_view read_key() const { return in_key.empty() ? key : in_key; }
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view key, M T::*member) {
  return Field<T, M>{key, member};
}

template <class T>
concept Record = requires {
  T::record_name;
  T::fields();
};

template <class T> struct is_optional : std::false_type {};
template <class T> struct is_optional<std::optional<T>> : std::true_type {};
template <class T> inline constexpr bool is_optional_v = is_optional<std::remove_cvref_t<T>>::value;

// How the reader describes a value it did not expect ("string \"x\"",
// "integer `5`", "null", ...).
std::string describe_unexpected(const json& value);
std::string invalid_type(const json& value, std::string_view expected);

// ---- reading one value ----------------------------------------------------

bool read_value(const json& v, std::string& out, const ReadPlace&, ReadError& err);
bool read_value(const json& v, bool& out, const ReadPlace&, ReadError& err);
bool read_value(const json& v, double& out, const ReadPlace&, ReadError& err);
bool read_value(const json& v, json& out, const ReadPlace&, ReadError& err);

namespace detail {
template <class I> constexpr const char* int_name();
template <> constexpr const char* int_name<std::uint16_t>() { return "u16"; }
template <> constexpr const char* int_name<std::uint32_t>() { return "u32"; }
template <> constexpr const char* int_name<std::uint64_t>() { return "u64"; }
template <> constexpr const char* int_name<std::int32_t>() { return "i32"; }
template <> constexpr const char* int_name<std::int64_t>() { return "i64"; }
std::string invalid_integer(const json& v, const char* expected);
}  // namespace detail

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
bool read_value(const json& v, I& out, const ReadPlace&, ReadError& err) {
  using L = std::numeric_limits<I>;
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u <= static_cast<std::uint64_t>(L::max())) { out = static_cast<I>(u); return true; }
    err.text = detail::invalid_integer(v, detail::int_name<I>());
    return false;
  }
  if (v.is_number_integer()) {
    auto s = v.get<std::int64_t>();
    if (s >= static_cast<std::int64_t>(L::min()) &&
        (s < 0 || static_cast<std::uint64_t>(s) <= static_cast<std::uint64_t>(L::max()))) {
      out = static_cast<I>(s);
      return true;
    }
    err.text = detail::invalid_integer(v, detail::int_name<I>());
    return false;
  }
  err.text = invalid_type(v, detail::int_name<I>());
  return false;
}

template <class X>
bool read_value(const json& v, std::optional<X>& out, const ReadPlace& at, ReadError& err);
template <class X>
bool read_value(const json& v, std::vector<X>& out, const ReadPlace& at, ReadError& err);
template <Record R>
bool read_value(const json& v, R& out, const ReadPlace& at, ReadError& err);

template <class X>
bool read_value(const json& v, std::optional<X>& out, const ReadPlace& at, ReadError& err) {
  if (v.is_null()) { out.reset(); return true; }
  X x{};
  if (!read_value(v, x, at, err)) return false;
  out = std::move(x);
  return true;
}

template <class X>
bool read_value(const json& v, std::vector<X>& out, const ReadPlace& at, ReadError& err) {
  if (!v.is_array()) { err.text = invalid_type(v, "a sequence"); return false; }
  out.clear();
  out.reserve(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) {
    X x{};
    if (!read_value(v[i], x, at.child(i), err)) {
      err.inside(i);
      return false;
    }
    out.push_back(std::move(x));
  }
  return true;
}

namespace detail {

template <class R>
constexpr std::size_t field_count() { return std::tuple_size_v<decltype(R::fields())>; }

template <class R, class M>
bool read_field_value(const Field<R, M>& f, const json& v, R& out, const ReadPlace& at, ReadError& err) {
  bool ok;
  if (f.reader) {
    if (v.is_null() && is_optional_v<M>) { out.*(f.member) = M{}; return true; }
    ok = f.reader(v, out.*(f.member), err.text);
  } else {
    ok = read_value(v, out.*(f.member), at, err);
  }
  if (!ok) err.inside(f.read_key());
  return ok;
}

template <class R>
bool read_object(const json& v, R& out, const ReadPlace& at, ReadError& err) {
  bool ok = true;
  std::apply([&](const auto&... f) {
    ([&] {
      if (!ok) return;
      using M = std::remove_cvref_t<decltype(out.*(f.member))>;
      std::string_view k = f.read_key();
      auto it = v.find(std::string(k));
      if (it == v.end()) {
        if (f.is_defaulted) return;
        if (is_optional_v<M> && !f.is_must_appear) { out.*(f.member) = M{}; return; }
        err.text = "missing field `" + std::string(k) + "`";
        ok = false;
        return;
      }
      if (at.text && at.text->repeats(at.pointer, k)) {
        err.text = "duplicate field `" + std::string(k) + "`";
        ok = false;
        return;
      }
      ok = read_field_value(f, *it, out, at.child(k), err);
    }(), ...);
  }, R::fields());
  return ok;
}

template <class R>
bool read_array(const json& v, R& out, const ReadPlace& at, ReadError& err) {
  constexpr std::size_t n = field_count<R>();
  std::size_t i = 0;
  bool ok = true;
  std::apply([&](const auto&... f) {
    ([&] {
      if (!ok) return;
      std::size_t idx = i++;
      if (idx >= v.size()) {
        if (f.is_defaulted) return;
        err.text = "invalid length " + std::to_string(v.size()) + ", expected struct " +
              std::string(R::record_name) + " with " + std::to_string(n) +
              (n == 1 ? " element" : " elements");
        ok = false;
        return;
      }
      ok = read_field_value(f, v[idx], out, at.child(idx), err);
    }(), ...);
  }, R::fields());
  if (ok && v.size() > n) {
    err.text = "invalid length " + std::to_string(v.size()) + ", expected fewer elements in array";
    ok = false;
  }
  return ok;
}

}  // namespace detail

template <Record R>
bool read_value(const json& v, R& out, const ReadPlace& at, ReadError& err) {
  if (v.is_object()) return detail::read_object(v, out, at, err);
  if (v.is_array()) return detail::read_array(v, out, at, err);
  err.text = invalid_type(v, "struct " + std::string(R::record_name));
  return false;
}

// Reads any readable type from an already parsed value (last repeated key wins).
template <class T>
Outcome<T> read_parsed(const json& v) {
  T out{};
  ReadError err;
  if (!read_value(v, out, ReadPlace{}, err)) return fail(err.describe());
  return out;
}

// Reads any readable type from raw text (repeated keys and trailing text fail).
template <class T>
Outcome<T> read_text(std::string_view text) {
  auto parsed = parse_json_text(text);
  if (!parsed) return parsed.failure();
  T out{};
  ReadError err;
  ReadPlace at{&parsed.value(), ""};
  if (!read_value(parsed->value, out, at, err)) return fail(err.describe());
  return out;
}

// ---- writing ----------------------------------------------------------------

void write_value(std::string& out, const std::string& v);
void write_value(std::string& out, const char* v);
void write_value(std::string& out, bool v);
void write_value(std::string& out, double v);
void write_value(std::string& out, const json& v);

template <class I>
  requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
void write_value(std::string& out, I v) { out += std::to_string(v); }

template <class X> void write_value(std::string& out, const std::optional<X>& v);
template <class X> void write_value(std::string& out, const std::vector<X>& v);
template <Record R> void write_value(std::string& out, const R& r);

template <class X>
void write_value(std::string& out, const std::optional<X>& v) {
  if (v) write_value(out, *v);
  else out += "null";
}

template <class X>
void write_value(std::string& out, const std::vector<X>& v) {
  out += '[';
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    write_value(out, v[i]);
  }
  out += ']';
}

template <Record R>
void write_value(std::string& out, const R& r) {
  out += '{';
  bool first = true;
  std::apply([&](const auto&... f) {
    ([&] {
      if (!first) out += ',';
      first = false;
      // Keys are names written in the source, with nothing to escape.
      out += '"';
      out += f.key;
      out += "\":";
      write_value(out, r.*(f.member));
    }(), ...);
  }, R::fields());
  out += '}';
}

// Compact JSON text of any writable value.
template <class T>
std::string to_json_text(const T& v) {
  std::string out;
  write_value(out, v);
  return out;
}

}  // namespace corvane
