// Scripted event streams (the program-mode stand-in's own streams are their
// areas': the chat's turns routes_chat.cpp's, a shared conversation's live
// events routes_chat_live.cpp's, the task changes routes_tasks.cpp's, the
// Gleanwire feed routes_gleanwire.cpp's):
//   POST /__fake/stream    {"method","path","status","count","event","data",
//                           "chunk","hold_open","keep_alive_ms"} scripts a
//                          stream of `count` blocks sent `chunk` bytes at a time
#include "fake_service/routes_streams.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace corvane::fake {

// Plays a script of timed byte blocks as a chunked reply. The provider runs after the route
// handler has returned, so it shares ownership of the script, while the service is held by plain
// pointer and must outlive it. Returning false cuts the connection, which is how a dropped step, a
// departed client and a stopping service end; sink.done() closes the body properly.
// serve_event_stream ties a script to a path, and the control route builds one with
// repeated_events and chunk_steps.
void respond_with_stream(FakeService& service, httplib::Response& res, std::shared_ptr<const StreamScript> shared) {
  FakeService* svc = &service;
  if (shared->header_delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(shared->header_delay_ms));
  res.status = shared->status;
  res.set_chunked_content_provider(shared->content_type, [shared, svc](size_t, httplib::DataSink& sink) {
    using Clock = std::chrono::steady_clock;
    auto alive = [&] { return svc->server().is_running() && sink.is_writable(); };
    // Sleeps in short steps so a departed client or a stopping service
    // ends the wait.
    auto wait = [&](int ms) {
      // Sleeps at most 10 ms at a time and answers false once the client or the service is gone,
      // so callers must give up on false.
      auto until = Clock::now() + std::chrono::milliseconds(ms);
      while (Clock::now() < until) {
        if (!alive()) return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
      }
      return alive();
    };
    for (const StreamStep& step : shared->steps) {
      // The order is pause, bytes, drop: a step that has both bytes and drop still sends its bytes
      // first.
      if (step.pause_ms && !wait(step.pause_ms)) return false;
      if (!step.bytes.empty() && !sink.write(step.bytes.data(), step.bytes.size())) return false;
      if (step.drop) return false;  // closes the connection mid-body
    }
    // With no keep-alive interval the loop sends nothing and wakes every 50 ms just to notice the
    // end. A line starting with a colon is a comment in the event stream format, so clients skip
    // it.
    if (shared->hold_open) {
      const std::string comment = ": keep-alive\n\n";
      while (true) {
        if (!wait(shared->keep_alive_ms ? shared->keep_alive_ms : 50)) return false;
        if (shared->keep_alive_ms && !sink.write(comment.data(), comment.size())) return false;
      }
    }
    sink.done();
    return true;
  });
}

void serve_event_stream(FakeService& service, const std::string& method, const std::string& path,
                        StreamScript script) {
  // One constant copy serves all requests, and each request plays it from the first step.
  auto shared = std::make_shared<const StreamScript>(std::move(script));
  FakeService* svc = &service;
  service.on(method, path, [shared, svc](const httplib::Request&, httplib::Response& res) {
    respond_with_stream(*svc, res, shared);
  });
}

std::vector<StreamStep> chunk_steps(const std::string& text, const std::vector<std::size_t>& sizes, int pause_ms) {
  std::vector<StreamStep> steps;
  std::size_t at = 0;
  for (std::size_t i = 0; at < text.size(); ++i) {
    std::size_t n = i < sizes.size() ? sizes[i] : text.size() - at;
    // At least one byte is taken, or a size of 0 would loop forever. Ten bytes with sizes {4, 3}
    // become 4, 3 and 3.
    n = std::max<std::size_t>(1, std::min(n, text.size() - at));
    steps.push_back({pause_ms, text.substr(at, n)});
    at += n;
  }
  return steps;
}

std::string repeated_events(std::size_t count, const std::string& event, const std::string& data) {
  std::string out;
  // Only the first "{n}" is replaced, counting from 0; the 3 below is the length of that mark.
  auto mark = data.find("{n}");
  for (std::size_t i = 0; i < count; ++i) {
    out += "event: " + event + "\ndata: ";
    if (mark == std::string::npos) out += data;
    else out += data.substr(0, mark) + std::to_string(i) + data.substr(mark + 3);
    out += "\n\n";
  }
  return out;
}

namespace {

const RouteRegistrar streams("streams", [](FakeService& s) {
  s.on("POST", "/__fake/stream", [&s](const httplib::Request& req, httplib::Response& res) {
    auto spec = nlohmann::json::parse(req.body, nullptr, false);
    if (!spec.is_object()) {
      res.status = 400;
      return;
    }
    StreamScript script;
    script.status = spec.value("status", 200);
    std::string body = repeated_events(spec.value("count", std::size_t{1}), spec.value("event", std::string("message")),
                                       spec.value("data", std::string("{}")));
    std::size_t chunk = std::max<std::size_t>(1, spec.value("chunk", std::size_t{16384}));
    // Rounds the number of chunks up: 40000 bytes at 16384 give three, the last with 7232. The
    // minimum of 1 above prevents a division by zero.
    script.steps = chunk_steps(body, std::vector<std::size_t>((body.size() + chunk - 1) / chunk, chunk));
    script.hold_open = spec.value("hold_open", false);
    script.keep_alive_ms = spec.value("keep_alive_ms", 0);
    serve_event_stream(s, spec.value("method", std::string("GET")), spec.value("path", std::string("/")),
                       std::move(script));
    res.set_content("{}", "application/json");
  });
});

}  // namespace
}  // namespace corvane::fake
