// HTTP over libcurl: one client configuration (default headers, time-outs)
// and blocking requests, streamed responses and multipart uploads. Safe to
// use from many threads at once; every request has its own curl handle.
#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/outcome.h"

namespace corvane {

using Millis = std::chrono::milliseconds;

struct HttpHeader {
  std::string name;
  std::string value;
};

struct ClientConfig {
  std::vector<HttpHeader> default_headers;  // sent with every request unless it sets its own
  std::optional<Millis> total_timeout;      // start of request to end of body
  std::optional<Millis> connect_timeout;
};

// One part of a multipart/form-data body.
struct MultipartPart {
  std::string name;
  std::string value;                         // text value, when file_path is empty
  std::string file_path;                     // streamed from disk when set
  std::string file_name;                     // the part's filename
  std::string content_type;
  // Or exactly `size` bytes pulled from `reader` as curl sends them: it fills
  // up to `max` bytes and returns how many, or -1 to abort the request.
  std::function<long(char* buffer, std::size_t max)> reader;
  std::uint64_t size = 0;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<HttpHeader> headers;           // replace default headers of the same name
  std::optional<std::string> json_body;      // sent with Content-Type application/json
  std::vector<MultipartPart> multipart;      // a multipart body when not empty
  std::optional<Millis> timeout;             // replaces the client's total time-out
  // The most bytes of a success body that send() holds (none: no ceiling).
  std::optional<std::size_t> max_body;
};

// What send() holds of a body with any other status: enough for an error
// text or an excerpt, not a flood from a broken service.
inline constexpr std::size_t kMaxErrorBody = 64 * 1024;

// Appends `chunk` to `body` as far as `limit` allows; false when it did not
// fit whole (the part that fits is kept).
bool append_within(std::string& body, std::string_view chunk, std::size_t limit);
// "the body is larger than 64 KiB"
std::string body_over_limit(std::size_t limit);
// "64 KiB", "16 MiB", "100 bytes"
std::string size_text(std::size_t bytes);

struct HttpResponse {
  long status = 0;
  std::vector<HttpHeader> headers;
  std::string body;                       // what arrived of it
  // The status arrived but the body broke off, ran out of time on the way or
  // went over its ceiling (then `body` holds what fitted).
  std::optional<std::string> body_error;
  std::optional<std::string> header(std::string_view name) const;  // case-insensitive
};

// Which answers have their body read, by status (every answer's when empty);
// for the others only the status is taken and the body is not waited for.
using BodyWanted = std::function<bool(long status)>;
inline bool success_body(long status) { return status >= 200 && status <= 299; }
inline bool failure_body(long status) { return !success_body(status); }
inline bool no_body(long) { return false; }

// Live handling of a streamed response.
struct StreamHandler {
  // Called once with the status as soon as the final response's headers are
  // complete (before any body, also when the body is silent); return false
  // to stop.
  std::function<bool(long status)> on_status;
  // Every chunk of the body as it arrives; return false to stop.
  std::function<bool(std::string_view chunk)> on_data;
  // Polled after every chunk and at least every `poll_interval` while idle;
  // return false to stop.
  std::function<bool()> keep_going;
  Millis poll_interval{100};
  // Ends the stream with idle_timeout when more than this has passed since
  // the status arrived or since the last chunk, whichever is later. Looked at
  // before keep_going when a wait ends without data.
  std::optional<Millis> idle_timeout;
};

enum class StreamEnd { finished, stopped, idle_timeout, failed };

struct StreamOutcome {
  StreamEnd end = StreamEnd::finished;
  long status = 0;
  bool status_seen = false;  // on_status was called (a response arrived)
  std::vector<HttpHeader> headers;  // of the final response
  std::string error;         // the failure's description when end == failed
};

class HttpClient {
 public:
  explicit HttpClient(ClientConfig config = {});

  // The response, or the failure's description when no answer arrived. A
  // body that fails after the status, or is longer than its ceiling (the
  // request's max_body on success, kMaxErrorBody otherwise), is reported in
  // `body_error` and the transfer ends there.
  Outcome<HttpResponse> send(const HttpRequest& request, const BodyWanted& wanted = {}) const;
  // Streams the response body to the handler.
  StreamOutcome stream(const HttpRequest& request, const StreamHandler& handler) const;

  const ClientConfig& config() const { return config_; }

 private:
  ClientConfig config_;
};

// A header value may hold tab, bytes 32-126 and 128-255; anything else
// (control characters) cannot be sent.
bool is_valid_header_value(std::string_view value);

}  // namespace corvane
