// Named commands: what a call carries, what a body answers, and the one
// argument reader every command uses.
//
// A command is declared once, as data:
//   command<&body>("watch_folder", Kind::sync, {"req"})
// where body is `Result body(App&, WatchFolderRequest req)`. The argument
// types come from the body's parameters and are read in the order of the
// keys; the first bad argument rejects the call and the body does not run.
#pragma once
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/app_state.h"
#include "base/json_text.h"
#include "base/outcome.h"
#include "base/record.h"
#include "platform/bridge.h"
#include "platform/shell.h"
#include "service/service_client.h"
#include "shell/runtime.h"

namespace corvane {

// The application handle: what a body reaches besides its arguments.
struct App {
  AppState& state;
  Shell& shell;
  Runtime& runtime;

  // The session's token as it is now, for the service client.
  Token session_token() const { return state.auth_token.get(); }
};

// One call as the bridge delivers it.
struct Call {
  std::string name;
  json payload;               // normally an object of arguments
  bool bytes_payload = false; // a raw byte payload, which no command accepts
};

// What a body answers: JSON text, or one error string.
class Result {
 public:
  static Result null() { return Result(true, "null"); }
  static Result json_text(std::string text) { return Result(true, std::move(text)); }
  static Result error(std::string text) { return Result(false, std::move(text)); }
  template <class T>
  static Result of(const T& value) { return Result(true, to_json_text(value)); }
  Result(Failure f) : Result(false, std::move(f.text)) {}
  // Null when done, else the error.
  static Result from(const Status& s) { return s.ok() ? null() : error(s.error()); }

  bool ok() const { return ok_; }
  // The result's JSON text, or the error string (not JSON-encoded).
  const std::string& text() const { return text_; }

 private:
  Result(bool ok, std::string text) : ok_(ok), text_(std::move(text)) {}
  bool ok_;
  std::string text_;
};

// Answers the page's call exactly once: ok with JSON text, or an error string.
using Responder = Reply;

enum class Kind {
  sync,          // answered on the calling (main) thread before dispatch returns
  async,         // a task on the worker pool
  async_long,    // a long transfer, on a thread of its own
};

struct Command {
  std::string_view name;
  Kind kind;
  std::function<Result(App&, const Call&)> run;  // reads the arguments, runs the body
};

// ---- the argument reader ----------------------------------------------------

std::string argument_error(std::string_view key, std::string_view command, const std::string& detail);

// Reads argument `key` of `command` as T: absent members fail for required
// types and are absent for std::optional; a present member is read strictly.
template <class T>
Outcome<T> read_argument(const Call& call, std::string_view key) {
  if (call.bytes_payload) {
    return fail(argument_error(key, call.name,
                               "command " + call.name + " expected a value for key " + std::string(key) +
                                   " but the IPC call used a bytes payload"));
  }
  const json* member = nullptr;
  if (call.payload.is_object()) {
    auto it = call.payload.find(std::string(key));
    if (it != call.payload.end()) member = &*it;
  }
  if (!member) {
    if constexpr (is_optional_v<T>) return T{};
    else return fail(argument_error(key, call.name, "command " + call.name + " missing required key " + std::string(key)));
  }
  auto v = read_parsed<T>(*member);
  if (!v) return fail(argument_error(key, call.name, v.error()));
  return v;
}

namespace detail {
template <class F> struct body_traits;
template <class... A> struct body_traits<Result (*)(App&, A...)> {
  using args = std::tuple<std::remove_cvref_t<A>...>;
  static constexpr std::size_t arity = sizeof...(A);
};

template <auto Body, std::size_t... I>
Result run_body(App& app, const Call& call, const std::array<std::string_view, sizeof...(I)>& keys,
                std::index_sequence<I...>) {
  using Args = typename body_traits<decltype(Body)>::args;
  Args args;
  std::optional<Failure> failure;
  // Read in key order; stop at the first bad argument.
  ([&] {
    if (failure) return;
    auto v = read_argument<std::tuple_element_t<I, Args>>(call, keys[I]);
    if (!v) failure = v.failure();
    else std::get<I>(args) = std::move(v.value());
  }(), ...);
  if (failure) return Result(*failure);
  return Body(app, std::move(std::get<I>(args))...);
}
}  // namespace detail

template <auto Body, std::size_t N = detail::body_traits<decltype(Body)>::arity>
Command command(std::string_view name, Kind kind, std::array<std::string_view, N> keys = {}) {
  return Command{name, kind, [keys](App& app, const Call& call) {
                   return detail::run_body<Body>(app, call, keys, std::make_index_sequence<N>{});
                 }};
}

}  // namespace corvane
