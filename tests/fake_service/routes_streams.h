// Scripted server-sent event streams for the stand-in service: the bytes of
// the body cut into chunks of chosen sizes, pauses between them, keep-alive
// comments, any status, and a connection that is dropped mid-body.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "fake_service/fake_service.h"

namespace corvane::fake {

struct StreamStep {
  int pause_ms = 0;     // waited before the bytes are written
  std::string bytes;    // written as one chunk (nothing when empty)
  bool drop = false;    // then the connection is closed without ending the body
};

struct StreamScript {
  int status = 200;
  std::string content_type = "text/event-stream";
  int header_delay_ms = 0;  // the status and headers go out only after this
  std::vector<StreamStep> steps;
  // After the steps: keep the body open (silent, or with a keep-alive comment
  // every keep_alive_ms) until the client goes away or the service stops.
  bool hold_open = false;
  int keep_alive_ms = 0;
};

// Answers one request with the script, for routes that make a script per
// request.
void respond_with_stream(FakeService& service, httplib::Response& res, std::shared_ptr<const StreamScript> script);

// Serves the script on every request to method + path (a regex, as for on()).
void serve_event_stream(FakeService& service, const std::string& method, const std::string& path,
                        StreamScript script);

// `text` cut into consecutive chunks of the given sizes (the last one takes
// whatever is left), each one step.
std::vector<StreamStep> chunk_steps(const std::string& text, const std::vector<std::size_t>& sizes,
                                    int pause_ms = 0);

// `count` blocks "event: {event}\ndata: {data}\n\n", numbered through
// "{n}" in `data` when it appears there.
std::string repeated_events(std::size_t count, const std::string& event, const std::string& data);

}  // namespace corvane::fake
