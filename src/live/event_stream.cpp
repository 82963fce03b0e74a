#include "live/event_stream.h"

#include <atomic>
#include <optional>

#include "live/chunk_handoff.h"
#include "live/event_stream_parser.h"

namespace corvane {

void emit_stream_event(Shell& shell, std::string_view page_event, const std::string& request_id,
                       std::string_view event, WrittenJson data) {
  (void)shell.emit(page_event, to_json_text(StreamEventPayload{request_id, std::string(event), std::move(data)}));
}

namespace {

// Writes the payload of each relayed block as to_json_text(StreamEventPayload)
// does, straight from the block's text: the request id's part is written
// once per stream and the data rewritten in place, so a block costs one
// allocation, its payload's.
class PayloadWriter {
 public:
  explicit PayloadWriter(const std::string& request_id) {
    StreamEventPayload first{request_id, "", WrittenJson()};
    std::string whole = to_json_text(first);
    // Everything up to the event's value: {"request_id":"…","event":
    head_ = whole.substr(0, whole.size() - std::string_view(R"("","data":null})").size());
  }

  std::string operator()(const EventBlockText& block) const {
    std::string text;
    text.reserve(head_.size() + block.event.size() + block.data.size() + 32);
    text += head_;
    append_json_string(text, block.event);  // valid UTF-8: the block was decoded
    text += ",\"data\":";
    append_rewritten_json(text, block.data);
    text += '}';
    return text;
  }

 private:
  std::string head_;
};

}  // namespace

namespace {

class Relay {
 public:
  Relay(App& app, const std::string& id, const RelaySpec& spec)
      : app_(app), id_(id), spec_(spec), payload_(id), page_(app.shell.page_generation()) {}

  Result run(const std::string& token, HttpRequest request) {
    auto client = build_stream_client(token);
    if (!client) {
      fail_with(client.error(), true);
      return Result::null();
    }
    StreamHandler handler;
    handler.on_status = [this](long status) { return on_status(status); };
    handler.on_data = [this](std::string_view chunk) { return on_data(chunk); };
    handler.keep_going = [this] { return keep_going(); };
    handler.poll_interval = kRelayPollInterval;
    if (spec_.idle_rule) handler.idle_timeout = service_timeouts().stream_idle;

    StreamOutcome out = client->stream(request, handler);
    settle_handoff();

    if (!out.status_seen) {
      fail_with("Network error: " + out.error, true);
      return Result::null();
    }
    if (refused_) return Result::null();  // reported in on_status
    if (collecting_error_) {
      // The whole error body has been read, or reading it failed (which
      // counts as an empty object).
      report_service_error(out.end == StreamEnd::finished ? error_body_ : std::string());
      return Result::null();
    }
    if (cancelled_) return Result::null();  // the check removed the id
    switch (out.end) {
      case StreamEnd::idle_timeout:
        fail_with("stream idle timeout", false);
        break;
      case StreamEnd::failed:
        fail_with("Stream error: " + out.error, true);
        break;
      case StreamEnd::finished:
      case StreamEnd::stopped:
        // A last block without its LF LF is dropped with the buffer.
        break;
    }
    take_id(*spec_.cancels, id_);
    return Result::null();
  }

 private:
  bool on_status(long status) {
    if (status >= 400) {
      if (spec_.quick_chat_errors) {
        status_ = status;
        collecting_error_ = true;
        return true;
      }
      fail_with("HTTP " + std::to_string(status), false);
      refused_ = true;
      return false;
    }
    // Every lower status is the stream. Look at the cancel set at once: a
    // cancel that came while the request was answered stops it here.
    streaming_ = true;
    return keep_going();
  }

  bool on_data(std::string_view chunk) {
    // An error body too long to hold counts as an unreadable one.
    if (collecting_error_) return append_within(error_body_, chunk, kMaxErrorBody);
    if (!handoff_) handoff_.emplace([this](std::string_view bytes) { return emit_blocks(bytes); });
    return handoff_->push(chunk);
  }

  // On the handoff's thread, the only one that emits while the stream runs.
  bool emit_blocks(std::string_view bytes) {
    parser_.append(bytes);
    while (auto block = parser_.next_text()) {
      if (abandoned_.load(std::memory_order_relaxed)) return false;
      (void)app_.shell.emit(spec_.page_event, payload_(*block));
    }
    if (parser_.pending() > kMaxEventBlock) {
      fail_with("Stream error: an event block larger than " + size_text(kMaxEventBlock), false);
      return false;
    }
    return true;
  }

  // What was received reaches the page before the stream's end is told;
  // for a cancelled stream it no longer matters.
  void settle_handoff() {
    if (!handoff_) return;
    if (cancelled_) {
      abandoned_ = true;
      handoff_->abandon();
    } else {
      handoff_->finish();
    }
  }

  bool keep_going() {
    if (!streaming_) return true;
    // The handoff's thread ended it (a block too large), also while the
    // service sends nothing more.
    if (handoff_ && handoff_->refused()) return false;
    // Cancelled, or the page that opened it is gone (reloaded): no one
    // would read it or cancel it, and it would hold its connection forever.
    if (take_id(*spec_.cancels, id_) || app_.shell.page_generation() != page_) {
      cancelled_ = true;
      return false;
    }
    return true;
  }

  void report_service_error(const std::string& body) {
    std::string message = "Request failed";
    if (auto v = parse_json_value(body); v && v->is_object()) {
      auto it = v->find("error");
      if (it != v->end() && it->is_string()) message = it->get<std::string>();
    }
    emit_error(json{{"error", message}, {"retryable", status_ >= 500}});
  }

  void fail_with(std::string text, bool retryable) {
    json data{{"error", std::move(text)}};
    if (spec_.quick_chat_errors) data["retryable"] = retryable;
    emit_error(std::move(data));
  }

  void emit_error(const json& data) { emit_stream_event(app_.shell, spec_.page_event, id_, "error", data); }

  App& app_;
  const std::string& id_;
  const RelaySpec& spec_;
  EventStreamParser parser_;
  PayloadWriter payload_;
  const std::uint64_t page_;  // the page's load count when the stream began
  bool streaming_ = false;
  bool cancelled_ = false;
  bool refused_ = false;
  bool collecting_error_ = false;
  long status_ = 0;
  std::string error_body_;
  std::atomic<bool> abandoned_{false};
  // Reading and rewriting overlap: the blocks are cut and their payloads
  // written on a thread of the stream's own. Last, so it ends first.
  std::optional<ChunkHandoff> handoff_;
};

}  // namespace

Result relay_event_stream(App& app, const std::string& request_id, const std::string& token, HttpRequest request,
                          const RelaySpec& spec) {
  return Relay(app, request_id, spec).run(token, std::move(request));
}

}  // namespace corvane
