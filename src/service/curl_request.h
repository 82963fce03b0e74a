// Internal: one curl easy handle set up from a client configuration and a
// request (method, URL, headers, body, time-outs, redirects, proxy, TLS).
#pragma once
#include <curl/curl.h>

#include <string>

#include "service/http_client.h"

namespace corvane::detail {

class CurlRequest {
 public:
  CurlRequest(const ClientConfig& config, const HttpRequest& request);
  ~CurlRequest();
  CurlRequest(const CurlRequest&) = delete;
  CurlRequest& operator=(const CurlRequest&) = delete;

  // Empty when the request could be set up; else why not.
  const std::string& setup_error() const { return setup_error_; }
  CURL* handle() const { return easy_; }
  // The failure's description for a curl result code.
  std::string describe(CURLcode code) const;
  // The same for a failure while the body of a response was being received.
  std::string describe_body(CURLcode code) const;

  std::vector<HttpHeader> response_headers;
  // The status of the final response once its headers are complete (0 until
  // then): informational answers and redirects that will be followed do not
  // count.
  long final_status = 0;

 private:
  static size_t on_header(char* data, size_t size, size_t n, void* self);
  static size_t on_part_read(char* buffer, size_t size, size_t n, void* part);
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_mime* mime_ = nullptr;
  char error_buffer_[CURL_ERROR_SIZE] = {};
  std::string setup_error_;
  std::string body_;
  bool location_seen_ = false;
};

// curl_global_init, once per process.
void ensure_curl_initialised();

}  // namespace corvane::detail
