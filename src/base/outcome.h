// How every fallible step reports back: a value or one error text
// (Outcome), or, for a step with no value, done or one error text (Status).
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace corvane {

struct Failure {
  std::string text;
};
inline Failure fail(std::string text) { return Failure{std::move(text)}; }

template <class T>
class Outcome {
 public:
  Outcome(T value) : v_(std::move(value)) {}
  Outcome(Failure f) : v_(std::move(f)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  const std::string& error() const { return std::get<1>(v_).text; }
  Failure failure() const { return std::get<1>(v_); }

 private:
  std::variant<T, Failure> v_;
};

// No conversion to bool, unlike Outcome: code written as
// `if (auto error = step())` would otherwise read a Status backwards.
class Status {
 public:
  Status() = default;  // done
  Status(Failure f) : error_(std::move(f.text)) {}
  static Status done() { return Status(); }

  bool ok() const { return !error_.has_value(); }
  // The error text; only when not ok().
  const std::string& error() const { return *error_; }
  Failure failure() const { return Failure{*error_}; }

 private:
  std::optional<std::string> error_;
};

}  // namespace corvane
