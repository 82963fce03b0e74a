// The pass-through request commands: the page names a method, a service path
// and an optional JSON body; the command admits the path only when it lies
// in its own feature's allow-list, sends the request with the user's token
// and answers with whatever status and JSON body the service gave.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "base/record.h"
#include "service/tasks_request_args.h"
#include "shell/command.h"

namespace corvane {

// The result of every pass-through call, whatever the status.
struct ProxyResponse {
  std::uint16_t status = 0;
  json body = json::object();  // {} when the body is empty, unreadable or not JSON
  static constexpr std::string_view record_name = "ProxyResponse";
  static constexpr auto fields() {
    return std::tuple{field("status", &ProxyResponse::status), field("json", &ProxyResponse::body)};
  }
};

// How an allow-list entry P admits a path (compared byte for byte, as given):
enum class PathMatch {
  prefix,  // P, P + "/...", P + "?..."
  query,   // P, P + "?..."
  exact,   // P only
};

struct AllowedPath {
  PathMatch match;
  std::string_view path;
};

struct PassThroughFamily {
  std::string_view command;
  std::string_view word;  // "Refusing to proxy non-{word} path"
  std::span<const AllowedPath> paths;
  std::span<const std::string_view> methods;
  bool long_client = false;  // the 120 s client instead of the 15 s one
};

// The fourteen families, in table order.
inline constexpr std::size_t kPassThroughFamilyCount = 14;
std::span<const PassThroughFamily> passthrough_families();

bool path_admitted(std::span<const AllowedPath> allowed, std::string_view path);

// True when the path could reach a parent directory: it holds "/..",
// "%2e%2e" or "%2E%2E", or one of the segments of its path part is ".." once
// percent-escapes are decoded, at any depth of decoding, each decoding made
// from the text as it was or as a URL parser read it. Each depth is read as
// a URL parser reads a path (tab, LF and CR dropped, "\" as "/"), encoded
// "/" and "\" count as separators and a NUL ends a segment (a path still
// escaped after eight decodings counts as one).
bool has_parent_segment(std::string_view path);

// True when the path holds a byte below 0x20 or DEL, unescaped.
bool has_control_byte(std::string_view path);

// One call of a family's command: token, allow-list, parent-directory
// segments, control bytes, method, then the request.
Result pass_through(App& app, const PassThroughFamily& family, const TasksRequestArgs& args);

}  // namespace corvane
