// The stand-in service: real HTTP on 127.0.0.1 (an ephemeral port), used
// in-process by the native tests and as a program by the whole-program tests.
// Every request is recorded; answers are whatever the test scripts.
#pragma once
#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::fake {

struct UploadedPart {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};

struct RecordedRequest {
  std::string method;
  std::string path;                                  // without the query
  std::string query;                                 // raw text after "?", empty when none
  std::multimap<std::string, std::string> headers;   // names as sent
  std::string body;
  std::vector<UploadedPart> parts;                   // multipart/form-data parts
  std::optional<std::string> header(const std::string& name) const;  // case-insensitive
};

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

class FakeService {
 public:
  FakeService();  // listens at once
  ~FakeService();
  FakeService(const FakeService&) = delete;
  FakeService& operator=(const FakeService&) = delete;

  std::string url() const;  // "http://127.0.0.1:PORT"
  int port() const { return port_; }

  // Routes: `path` is an ECMAScript regular expression matched against the
  // whole path (no query). Later routes win over earlier ones.
  void on(const std::string& method, const std::string& path, Handler handler);
  // Consulted only when no route matches, so broad defaults never shadow
  // the routes of other areas whatever the order they were added in.
  void fallback(const std::string& method, const std::string& path, Handler handler);
  // A canned answer.
  void reply(const std::string& method, const std::string& path, int status, std::string body,
             std::string content_type = "application/json");

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_to(const std::string& path) const;  // exact path
  void clear_requests();

  // Blocks until a request to `path` arrived (or the time is up).
  bool wait_for_request(const std::string& path, int timeout_ms = 5000) const;

  httplib::Server& server() { return server_; }

 private:
  void handle(const httplib::Request& req, httplib::Response& res);
  struct Route {
    std::string method;
    std::string pattern;
    Handler handler;
  };
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<Route> routes_;
  std::vector<Route> fallbacks_;
  std::vector<RecordedRequest> recorded_;
};

// The time now as the service writes it: "2026-03-02T10:00:00.123Z" (UTC).
std::string now_iso();
// A value for a query string or a link: unreserved bytes stay, the rest is %XX.
std::string query_encode(const std::string& s);

// Default routes of the program-mode stand-in, one registrar per area:
//   static const RouteRegistrar reg("auth", [](FakeService& s) { ... });
// in tests/fake_service/routes_<area>.cpp.
class RouteRegistrar {
 public:
  RouteRegistrar(const char* area, std::function<void(FakeService&)> add);
  static void add_all(FakeService& service);
};

}  // namespace corvane::fake
