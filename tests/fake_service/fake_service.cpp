/*
 * Runs an HTTP server on a loopback port that records every request reaching handle() and answers
 * it from handlers the tests register. The constructor sends six methods to handle(), which stores
 * the request and picks a handler under `mutex_`, then wakes waiters and runs the handler with the
 * lock released. Routes from on() and reply() go before those from fallback(), and within each
 * list the newest match wins. Separately, RouteRegistrar objects collect functions that add_all()
 * applies to a given service.
 */
#include "fake_service/fake_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <regex>

namespace corvane::fake {

namespace {
// The size check comes first because this form of std::equal would read past a shorter `b`. The
// casts matter too: tolower is undefined for negative char values.
bool same_name(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower((unsigned char)x) == std::tolower((unsigned char)y);
         });
}
}  // namespace

std::optional<std::string> RecordedRequest::header(const std::string& name) const {
  for (const auto& [k, v] : headers)
    if (same_name(k, name)) return v;
  return std::nullopt;
}

FakeService::FakeService() {
  auto dispatch = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  server_.Get(".*", dispatch);
  server_.Post(".*", dispatch);
  server_.Put(".*", dispatch);
  server_.Patch(".*", dispatch);
  server_.Delete(".*", dispatch);
  server_.Options(".*", dispatch);
  server_.set_payload_max_length(std::numeric_limits<size_t>::max());
  // A handler that sleeps or streams holds its worker, so there are enough for others to go on.
  // The server owns and deletes the pool.
  server_.new_task_queue = [] { return new httplib::ThreadPool(32); };
  // Binding before the thread starts settles the port, so url() is valid once the constructor
  // returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeService::~FakeService() {
  // stop() makes the listening call return; the thread uses `this`, so it must be joined before
  // the members go.
  server_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string FakeService::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// `path` is a regular expression that must match the whole decoded path.
void FakeService::on(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard l(mutex_);
  routes_.push_back({method, path, std::move(handler)});
}

void FakeService::fallback(const std::string& method, const std::string& path, Handler handler) {
  std::lock_guard l(mutex_);
  fallbacks_.push_back({method, path, std::move(handler)});
}

void FakeService::reply(const std::string& method, const std::string& path, int status, std::string body,
                        std::string content_type) {
  on(method, path, [status, body = std::move(body), content_type](const httplib::Request&, httplib::Response& res) {
    res.status = status;
    res.set_content(body, content_type.c_str());
  });
}

void FakeService::handle(const httplib::Request& req, httplib::Response& res) {
  RecordedRequest rec;
  rec.method = req.method;
  rec.path = req.path;
  auto q = req.target.find('?');
  // Taken from the raw target, so the query keeps its percent-encoding.
  if (q != std::string::npos) rec.query = req.target.substr(q + 1);
  for (const auto& [k, v] : req.headers) rec.headers.emplace(k, v);
  rec.body = req.body;
  for (const auto& [name, f] : req.files) rec.parts.push_back({f.name, f.filename, f.content_type, f.content});

  Handler handler;
  {
    // The handler is copied out under the lock and called after it is released, so it may be slow
    // or call on() or requests() without deadlock.
    std::lock_guard l(mutex_);
    recorded_.push_back(rec);
    for (const auto* list : {&routes_, &fallbacks_}) {
      for (auto it = list->rbegin(); !handler && it != list->rend(); ++it) {
        if (it->method != req.method) continue;
        if (std::regex_match(req.path, std::regex(it->pattern))) handler = it->handler;
      }
    }
  }
  arrived_.notify_all();
  if (handler) {
    handler(req, res);
  } else {
    res.status = 404;
    res.set_content("{\"ok\":false,\"error\":\"not found\"}", "application/json");
  }
}

std::vector<RecordedRequest> FakeService::requests() const {
  std::lock_guard l(mutex_);
  return recorded_;
}

std::vector<RecordedRequest> FakeService::requests_to(const std::string& path) const {
  std::lock_guard l(mutex_);
  std::vector<RecordedRequest> out;
  for (const auto& r : recorded_)
    if (r.path == path) out.push_back(r);
  return out;
}

void FakeService::clear_requests() {
  std::lock_guard l(mutex_);
  recorded_.clear();
}

// Requests already recorded count as well; call clear_requests() first to wait for a new one.
// False means the time ran out.
bool FakeService::wait_for_request(const std::string& path, int timeout_ms) const {
  std::unique_lock l(mutex_);
  return arrived_.wait_for(l, std::chrono::milliseconds(timeout_ms), [&] {
    return std::any_of(recorded_.begin(), recorded_.end(), [&](const RecordedRequest& r) { return r.path == path; });
  });
}

namespace {
std::vector<std::pair<std::string, std::function<void(FakeService&)>>>& registrars() {
  // Built on first use, so a static RouteRegistrar in another source file can register before this
  // file's own statics are ready.
  static std::vector<std::pair<std::string, std::function<void(FakeService&)>>> r;
  return r;
}
}  // namespace

RouteRegistrar::RouteRegistrar(const char* area, std::function<void(FakeService&)> add) {
  registrars().emplace_back(area, std::move(add));
}

std::string now_iso() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char buf[64];
  std::tm tm{};
  gmtime_r(&t, &tm);
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

std::string query_encode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned bytes keep the table index in range: a space, 0x20, gives "%20".
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

void RouteRegistrar::add_all(FakeService& service) {
  for (auto& [area, add] : registrars()) add(service);
}

}  // namespace corvane::fake
