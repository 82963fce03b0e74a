#include "service/http_client.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "service/curl_request.h"

namespace corvane {

HttpClient::HttpClient(ClientConfig config) : config_(std::move(config)) {}

// A whole response is a stream read to its end: the status is known as soon
// as the headers are, so a body cut short is told apart from no answer.
Outcome<HttpResponse> HttpClient::send(const HttpRequest& request, const BodyWanted& wanted) const {
  HttpResponse response;
  std::size_t limit = kMaxErrorBody;
  bool over_limit = false;
  StreamHandler handler;
  handler.on_status = [&](long status) {
    response.status = status;
    if (success_body(status)) limit = request.max_body.value_or(SIZE_MAX);
    return !wanted || wanted(status);
  };
  handler.on_data = [&](std::string_view chunk) {
    over_limit = !append_within(response.body, chunk, limit);
    return !over_limit;
  };
  StreamOutcome end = stream(request, handler);
  if (!end.status_seen) return fail(end.error);
  response.status = end.status;
  response.headers = std::move(end.headers);
  if (over_limit) response.body_error = body_over_limit(limit);
  else if (end.end == StreamEnd::failed) response.body_error = end.error;
  return response;
}

bool append_within(std::string& body, std::string_view chunk, std::size_t limit) {
  std::size_t room = limit - std::min(limit, body.size());
  body.append(chunk.substr(0, room));
  return chunk.size() <= room;
}

std::string size_text(std::size_t bytes) {
  constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;
  if (bytes >= MiB && bytes % MiB == 0) return std::to_string(bytes / MiB) + " MiB";
  if (bytes >= KiB && bytes % KiB == 0) return std::to_string(bytes / KiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

std::string body_over_limit(std::size_t limit) { return "the body is larger than " + size_text(limit); }

namespace {

using Clock = std::chrono::steady_clock;

struct StreamState {
  const StreamHandler* handler;
  detail::CurlRequest* req;
  bool status_seen = false;
  bool stop = false;
  long status = 0;
  Clock::time_point last_data = Clock::now();
};

// Hands the status to the handler, once; false when it wants to stop.
bool report_status(StreamState& s, long status) {
  s.status_seen = true;
  s.status = status;
  s.last_data = Clock::now();
  if (s.handler->on_status && !s.handler->on_status(status)) {
    s.stop = true;
    return false;
  }
  return true;
}

size_t on_stream_data(char* data, size_t size, size_t n, void* p) {
  auto* s = static_cast<StreamState*>(p);
  size_t len = size * n;
  if (!s->status_seen) {
    // Headers we did not recognise as final: the first byte settles it.
    long code = 0;
    curl_easy_getinfo(s->req->handle(), CURLINFO_RESPONSE_CODE, &code);
    if (!report_status(*s, code)) return CURL_WRITEFUNC_ERROR;
  }
  s->last_data = Clock::now();
  if (s->handler->on_data && !s->handler->on_data(std::string_view(data, len))) {
    s->stop = true;
    return CURL_WRITEFUNC_ERROR;
  }
  if (s->handler->keep_going && !s->handler->keep_going()) {
    s->stop = true;
    return CURL_WRITEFUNC_ERROR;
  }
  return len;
}

}  // namespace

StreamOutcome HttpClient::stream(const HttpRequest& request, const StreamHandler& handler) const {
  StreamOutcome out;
  detail::CurlRequest req(config_, request);
  if (!req.setup_error().empty()) {
    out.end = StreamEnd::failed;
    out.error = req.setup_error();
    return out;
  }
  StreamState state{&handler, &req};
  curl_easy_setopt(req.handle(), CURLOPT_WRITEFUNCTION, &on_stream_data);
  curl_easy_setopt(req.handle(), CURLOPT_WRITEDATA, &state);
  // A fast stream is read in fewer, larger pieces (curl's own tool reads
  // 100 KiB at a time); a slow one still arrives as soon as it is sent.
  curl_easy_setopt(req.handle(), CURLOPT_BUFFERSIZE, 128L * 1024);

  // The multi interface lets us look at the handler and the idle clock while
  // the service sends nothing.
  CURLM* multi = curl_multi_init();
  curl_multi_add_handle(multi, req.handle());
  int running = 1;
  CURLcode result = CURLE_OK;
  while (true) {
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc != CURLM_OK) {
      out.end = StreamEnd::failed;
      out.error = curl_multi_strerror(mc);
      break;
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
      if (msg->msg == CURLMSG_DONE) result = msg->data.result;
    }
    if (!state.stop && !state.status_seen && req.final_status) report_status(state, req.final_status);
    if (state.stop) {
      out.end = StreamEnd::stopped;
      break;
    }
    if (!running) {
      if (result != CURLE_OK) {
        out.end = StreamEnd::failed;
        out.error = state.status_seen ? req.describe_body(result) : req.describe(result);
      } else if (!state.status_seen) {
        // An empty body: report the status all the same.
        long code = 0;
        curl_easy_getinfo(req.handle(), CURLINFO_RESPONSE_CODE, &code);
        if (!report_status(state, code)) out.end = StreamEnd::stopped;
      }
      break;
    }
    if (state.status_seen && handler.idle_timeout && Clock::now() - state.last_data > *handler.idle_timeout) {
      out.end = StreamEnd::idle_timeout;
      break;
    }
    if (handler.keep_going && !handler.keep_going()) {
      out.end = StreamEnd::stopped;
      break;
    }
    curl_multi_poll(multi, nullptr, 0, static_cast<int>(handler.poll_interval.count()), nullptr);
  }
  out.status_seen = state.status_seen;
  out.headers = std::move(req.response_headers);
  out.status = state.status;
  if (!out.status_seen) curl_easy_getinfo(req.handle(), CURLINFO_RESPONSE_CODE, &out.status);
  curl_multi_remove_handle(multi, req.handle());
  curl_multi_cleanup(multi);
  return out;
}

}  // namespace corvane
