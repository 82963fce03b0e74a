#include "live/download_fetch.h"

namespace corvane {
namespace {

// The client words every failure as one of sending; once the status is in,
// what failed was the reading of the body.
std::string as_body_error(std::string text) {
  static constexpr std::string_view sending = "error sending request: ";
  if (text.rfind(sending, 0) == 0) text.erase(0, sending.size());
  return "error reading response body: " + text;
}

}  // namespace

Fetched fetch_whole(const HttpClient& client, const HttpRequest& request, const BodyWanted& wanted) {
  Fetched out;
  StreamHandler handler;
  handler.on_status = [&](long status) {
    out.status = status;
    return wanted(status);
  };
  handler.on_data = [&](std::string_view chunk) {
    out.body.append(chunk);
    return true;
  };
  StreamOutcome end = client.stream(request, handler);
  if (end.status) out.status = end.status;
  if (end.end == StreamEnd::failed) {
    if (out.status == 0) out.send_error = end.error;
    else out.body_error = as_body_error(end.error);
  }
  return out;
}

}  // namespace corvane
