// A whole response, read so that the three ways it can go wrong stay apart:
// nothing came back, a status outside 200-299 came back, or the status came
// and the body broke off (or ran out of time) on the way.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "service/http_client.h"

namespace corvane {

struct Fetched {
  std::optional<std::string> send_error;  // no status arrived: the client's description
  long status = 0;
  std::string body;                       // what arrived of it
  std::optional<std::string> body_error;  // the status arrived, the body did not
};

// Which answers have their body read: given the status.
using BodyWanted = std::function<bool(long status)>;
inline bool success_only(long status) { return status >= 200 && status <= 299; }
inline bool every_status(long) { return true; }

// Sends the request and reads the body of the answers `wanted` names; for
// the others only the status is taken.
Fetched fetch_whole(const HttpClient& client, const HttpRequest& request, const BodyWanted& wanted);

}  // namespace corvane
