// The four stream commands: the task board and Gleanwire change feeds, the
// sending quick chat and the live shared conversation. Each is a long
// transfer on a thread of its own and resolves with null when it ends.
#include "app/app_info.h"
#include "live/event_stream.h"
#include "platform/page_events.h"
#include "service/base_url.h"
#include "shell/command_table.h"

namespace corvane {
namespace {

HttpRequest event_stream_request(std::string method, std::string_view path) {
  HttpRequest request;
  request.method = std::move(method);
  request.url = api_url(path);
  request.headers.push_back({"Accept", "text/event-stream"});
  return request;
}

Result plain_stream(App& app, const std::string& request_id, std::string_view path, std::string_view page_event,
                    SharedIdSet cancels) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  RelaySpec spec{page_event, std::move(cancels)};
  return relay_event_stream(app, request_id, *token, event_stream_request("GET", path), spec);
}

Result tasks_stream(App& app, std::string request_id) {
  return plain_stream(app, request_id, "/app/tasks/stream", page_events::tasks_change,
                      app.state.tasks_stream_cancels);
}

Result gleanwire_stream(App& app, std::string request_id) {
  return plain_stream(app, request_id, "/app/gleanwire/stream", page_events::gleanwire_change,
                      app.state.gleanwire_stream_cancels);
}

Result quick_chat_stream(App& app, std::string request_id, json body) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  HttpRequest request = event_stream_request("POST", "/app/quick-chat");
  request.headers.push_back({"X-BF-Platform", std::string(kAppPlatform)});
  request.headers.push_back({"X-BF-App-Version", std::string(kAppVersion)});
  request.json_body = dump_json(body);
  RelaySpec spec{page_events::quick_chat_stream, app.state.quick_chat_cancels};
  spec.idle_rule = false;  // an answer may think for as long as it likes
  spec.quick_chat_errors = true;
  return relay_event_stream(app, request_id, *token, std::move(request), spec);
}

// Keeps the ASCII letters, digits and "-" of the id, so nothing else (no
// separator, dot or percent sign) reaches the path.
std::string filter_conversation_id(std::string_view id) {
  std::string out;
  for (char c : id) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') out += c;
  }
  return out;
}

Result quick_chat_live_stream(App& app, std::string request_id, std::string conversation_id) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  std::string cleaned = filter_conversation_id(conversation_id);
  if (cleaned.empty()) {
    emit_stream_event(app.shell, page_events::quick_chat_live, request_id, "error",
                      json{{"error", "invalid conversation id"}});
    return Result::null();
  }
  RelaySpec spec{page_events::quick_chat_live, app.state.quick_chat_cancels};
  return relay_event_stream(app, request_id, *token,
                            event_stream_request("GET", "/app/quick-chat/conversations/" + cleaned + "/stream"), spec);
}

}  // namespace

std::vector<Command> stream_commands() {
  return {
      command<&quick_chat_stream>("quick_chat_stream", Kind::async_long, {"requestId", "body"}),
      command<&quick_chat_live_stream>("quick_chat_live_stream", Kind::async_long, {"requestId", "conversationId"}),
      command<&tasks_stream>("tasks_stream", Kind::async_long, {"requestId"}),
      command<&gleanwire_stream>("gleanwire_stream", Kind::async_long, {"requestId"}),
  };
}

}  // namespace corvane
