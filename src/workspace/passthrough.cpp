#include "workspace/passthrough.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/unicode_text.h"
#include "service/base_url.h"
#include "service/service_client.h"

namespace corvane {

namespace {

using enum PathMatch;

constexpr std::string_view kCrud[] = {"GET", "POST", "PUT", "DELETE"};
constexpr std::string_view kCrudPatch[] = {"GET", "POST", "PUT", "PATCH", "DELETE"};
constexpr std::string_view kQuickChatMethods[] = {"GET", "POST", "PATCH", "DELETE"};
constexpr std::string_view kTakeoverMethods[] = {"GET", "POST"};

constexpr AllowedPath kProjects[] = {{prefix, "/app/projects"}};
constexpr AllowedPath kTasks[] = {{prefix, "/app/tasks"}};
constexpr AllowedPath kPages[] = {{prefix, "/app/pages"}};
// The stash panel also reads the user's public profile, for the public links
// of its items; only that one path is added.
constexpr AllowedPath kStash[] = {{prefix, "/app/stash"}, {exact, "/app/me/public-profile"}};
constexpr AllowedPath kRunbooks[] = {{prefix, "/app/runbooks"}};
constexpr AllowedPath kRunbookTemplates[] = {{prefix, "/app/runbook-templates"}};
constexpr AllowedPath kProjectTemplates[] = {{prefix, "/app/project-templates"}};
constexpr AllowedPath kMailboxes[] = {{prefix, "/app/mailboxes"}};
constexpr AllowedPath kGleanwire[] = {{prefix, "/app/gleanwire"}};
constexpr AllowedPath kPhone[] = {{prefix, "/app/phone"}};
constexpr AllowedPath kMcpServers[] = {{prefix, "/app/mcp-servers"}};
// The sponsored card's upgrade starts a paid-plan checkout through the chat's
// command: that one path is added.
constexpr AllowedPath kQuickChat[] = {{prefix, "/app/quick-chat"}, {exact, "/app/billing/checkout-session"}};
constexpr AllowedPath kTheme[] = {{query, "/app/settings/theme"},
                                  {query, "/app/theme/presets"},
                                  {query, "/app/settings/advanced"},
                                  {prefix, "/app/notification-emails"}};
// "Turn off" closes the computer with pausing: that one query, and no other.
constexpr AllowedPath kTakeover[] = {{query, "/app/desktop/takeover"},    {exact, "/app/desktop/takeover/done"},
                                     {exact, "/app/computer/session"},    {exact, "/app/computer/close"},
                                     {exact, "/app/computer/close?pause=1"},
                                     {exact, "/app/computer/status"},     {exact, "/app/computer/keepalive"}};

constexpr PassThroughFamily kFamilies[] = {
    {"projects_request", "projects", kProjects, kCrud},
    {"tasks_request", "tasks", kTasks, kCrud},
    {"pages_request", "pages", kPages, kCrud},
    {"stash_request", "stash", kStash, kCrudPatch},
    {"runbooks_request", "runbooks", kRunbooks, kCrud},
    {"runbook_templates_request", "runbook-templates", kRunbookTemplates, kCrud},
    {"project_templates_request", "project-templates", kProjectTemplates, kCrud},
    {"mailboxes_request", "mailboxes", kMailboxes, kCrud},
    {"gleanwire_request", "gleanwire", kGleanwire, kCrud},
    {"phone_request", "phone", kPhone, kCrud},
    {"mcp_servers_request", "mcp-servers", kMcpServers, kCrudPatch},
    {"quick_chat_request", "quick-chat", kQuickChat, kQuickChatMethods, true},
    {"theme_request", "theme", kTheme, kCrud},
    {"desktop_takeover_request", "desktop-takeover", kTakeover, kTakeoverMethods},
};

static_assert(std::size(kFamilies) == kPassThroughFamilyCount);

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// P itself, or P followed by one of `next`.
bool root_then(std::string_view path, std::string_view root, std::string_view next) {
  if (!starts_with(path, root)) return false;
  if (path.size() == root.size()) return true;
  return next.find(path[root.size()]) != std::string_view::npos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One round of percent-decoding; escapes that are not two hex digits stay.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      int hi = hex_value(s[i + 1]), lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A NUL ends a segment too: a service that reads C strings stops there.
bool has_dot_dot_segment(std::string_view path) {
  constexpr std::string_view kSegmentEnds("/\\\0", 3);
  std::size_t begin = 0;
  while (begin <= path.size()) {
    std::size_t end = path.find_first_of(kSegmentEnds, begin);
    if (end == std::string_view::npos) end = path.size();
    if (path.substr(begin, end - begin) == "..") return true;
    begin = end + 1;
  }
  return false;
}

// Tab, LF and CR dropped, as a URL parser drops them.
std::string without_url_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  return out;
}

// The service, or something in front of it, may decode escapes before it
// resolves segments, perhaps more than once: every decoding depth is looked
// at, each read as a URL parser reads a path (so a tab that only appears once
// decoded is dropped too). With `read_first` each decoding starts from that
// reading instead of the text as it was. No real path is escaped more deeply
// than kDecodingDepth times; one that is cannot be looked at to its end and
// counts as reaching a parent.
bool decodes_to_parent(std::string view, bool read_first) {
  constexpr int kDecodingDepth = 8;
  for (int depth = 0; depth <= kDecodingDepth; ++depth) {
    std::string read = without_url_blanks(view);
    if (has_dot_dot_segment(read)) return true;
    if (read_first) view = std::move(read);
    std::string decoded = percent_decode(view);
    if (decoded == view) return false;
    view = std::move(decoded);
  }
  return true;
}

}  // namespace

std::span<const PassThroughFamily> passthrough_families() { return kFamilies; }

bool path_admitted(std::span<const AllowedPath> allowed, std::string_view path) {
  return std::any_of(allowed.begin(), allowed.end(), [&](const AllowedPath& a) {
    switch (a.match) {
      case prefix: return root_then(path, a.path, "/?");
      case query: return root_then(path, a.path, "?");
      case exact: return path == a.path;
    }
    return false;
  });
}

bool has_parent_segment(std::string_view path) {
  for (std::string_view bad : {"/..", "%2e%2e", "%2E%2E"})
    if (path.find(bad) != std::string_view::npos) return true;
  // The path without its query and fragment, decoded by whoever passes it on
  // either as received or as a URL parser has read it (a dropped blank can
  // join the bytes around it into a new escape).
  std::string part(path.substr(0, path.find_first_of("?#")));
  return decodes_to_parent(part, false) || decodes_to_parent(part, true);
}

bool has_control_byte(std::string_view path) {
  return std::any_of(path.begin(), path.end(), [](char c) {
    auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7f;
  });
}

Result pass_through(App& app, const PassThroughFamily& family, const TasksRequestArgs& args) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  if (!path_admitted(family.paths, args.path))
    return Result::error("Refusing to proxy non-" + std::string(family.word) + " path");
  if (has_parent_segment(args.path)) return Result::error("Refusing to proxy path with parent-directory segments");
  // The HTTP library would end the URL at a NUL, and no service path holds a
  // control byte unescaped.
  if (has_control_byte(args.path)) return Result::error("Refusing to proxy path with control characters");
  std::string url = api_url(args.path);
  std::string method = unicode_upper(args.method);
  if (std::find(family.methods.begin(), family.methods.end(), method) == family.methods.end())
    return Result::error("Unsupported method: " + method);

  auto client = family.long_client ? build_quick_chat_client(*token) : build_api_client(*token);
  if (!client) return Result(client.failure());
  HttpRequest request;
  request.method = method;
  request.url = std::move(url);
  if (args.body) request.json_body = dump_json(*args.body);

  // Streamed, so a body cut short by the time-out still leaves its status.
  // An error body longer than kMaxErrorBody is not held: it ends as {}.
  std::string body;
  std::size_t limit = SIZE_MAX;
  StreamHandler handler;
  handler.on_status = [&limit](long status) {
    if (!success_body(status)) limit = kMaxErrorBody;
    return true;
  };
  handler.on_data = [&](std::string_view chunk) { return append_within(body, chunk, limit); };
  StreamOutcome out = client->stream(request, handler);
  if (!out.status_seen) return Result::error("Network error: " + out.error);

  ProxyResponse response;
  response.status = static_cast<std::uint16_t>(out.status);
  if (out.end == StreamEnd::finished) {
    if (auto v = parse_json_value(body)) response.body = std::move(*v);
  }
  return Result::of(response);
}

}  // namespace corvane
