// The event-stream relay: holds a server-sent event response open and hands
// every block that carries data to the page as one event, until the body
// ends, reading fails, the stream falls idle or its request id is cancelled.
// Failures after the request reach the page as events named "error"; the
// command itself always resolves with null.
#pragma once
#include <string>
#include <string_view>

#include "base/json_rewrite.h"
#include "base/record.h"
#include "service/service_client.h"
#include "shell/command.h"

namespace corvane {

// The payload of "tasks-change", "gleanwire-change", "quick-chat-stream" and
// "quick-chat-live".
struct StreamEventPayload {
  std::string request_id;
  std::string event;
  WrittenJson data;
  static constexpr std::string_view record_name = "StreamEventPayload";
  static constexpr auto fields() {
    return std::tuple{field("request_id", &StreamEventPayload::request_id),
                      field("event", &StreamEventPayload::event), field("data", &StreamEventPayload::data)};
  }
};

// Emits one payload under the stream's page event; a failed emit is ignored.
void emit_stream_event(Shell& shell, std::string_view page_event, const std::string& request_id,
                       std::string_view event, WrittenJson data);

struct RelaySpec {
  std::string_view page_event;  // the event the page listens to
  SharedIdSet cancels;          // where the stream's cancel command puts its id
  // Ends the stream with "stream idle timeout" after more than
  // service_timeouts().stream_idle without data.
  bool idle_rule = true;
  // The sending quick chat: every error carries "retryable", and a status of
  // 400 or above reports the service's own "error" text.
  bool quick_chat_errors = false;
};

// How often a relay looks at its cancel set while the service is silent.
inline constexpr Millis kRelayPollInterval{250};

// Sends `request` with the stream client for the signed-in `token` and
// relays the answer. Always resolves with null.
Result relay_event_stream(App& app, const std::string& request_id, const std::string& token, HttpRequest request,
                          const RelaySpec& spec);

}  // namespace corvane
