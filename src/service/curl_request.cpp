/*
 * Sets up one curl easy handle from a client configuration and a request, and gathers the
 * response's headers while the transfer runs. The constructor stops at the first problem and
 * leaves its text in setup_error_, so setup_error() has to be looked at before the handle is used.
 * curl holds pointers to this object and to the request's parts, so both must stay alive and in
 * place until the transfer ends.
 */
#include "service/curl_request.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace corvane {

bool is_valid_header_value(std::string_view value) {
  // Read as unsigned, so the bytes of "é" (0xC3 0xA9) pass; as signed chars they would be negative
  // and count as below 32.
  for (unsigned char c : value) {
    if (c == '\t') continue;
    if (c < 32 || c == 127) return false;
  }
  return true;
}

namespace {
// Every text curl takes as a C string: a NUL inside one would cut it short
// without a word (a URL or a part's name quietly becoming another).
bool any_text_holds_nul(const HttpRequest& request) {
  auto nul = [](std::string_view s) { return s.find('\0') != std::string_view::npos; };
  if (nul(request.url) || nul(request.method)) return true;
  for (const auto& h : request.headers)
    if (nul(h.name) || nul(h.value)) return true;
  for (const auto& p : request.multipart)
    if (nul(p.name) || nul(p.file_path) || nul(p.file_name) || nul(p.content_type)) return true;
  return false;
}

bool same_name(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower((unsigned char)x) == std::tolower((unsigned char)y); });
}
}  // namespace

// Gives the first match only; when a header is repeated, the later values are found in `headers`.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& h : headers)
    if (same_name(h.name, name)) return h.value;
  return std::nullopt;
}

namespace detail {

void ensure_curl_initialised() {
  static std::once_flag once;
  // Threads arriving during the first call wait here until it is done, so none creates a handle
  // too early.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlRequest::CurlRequest(const ClientConfig& config, const HttpRequest& request) {
  ensure_curl_initialised();
  easy_ = curl_easy_init();
  if (!easy_) {
    setup_error_ = "failed to create the HTTP request";
    return;
  }
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
  // Keeps curl from using signals for its time-outs, which would not suit a process with many
  // threads.
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlRequest::on_header);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);

  if (any_text_holds_nul(request)) {
    setup_error_ = "builder error: a NUL byte in the request";
    return;
  }
  if (request.url.rfind("http://", 0) != 0 && request.url.rfind("https://", 0) != 0) {
    setup_error_ = "builder error: relative URL without a base: \"" + request.url + "\"";
    return;
  }
  curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());

  // Headers: the request's own replace the client's defaults of the same name.
  std::vector<HttpHeader> headers;
  for (const auto& d : config.default_headers) {
    bool overridden = std::any_of(request.headers.begin(), request.headers.end(),
                                  [&](const HttpHeader& h) { return same_name(h.name, d.name); });
    // With a default "Accept: a/b" and a request's "accept: c/d", only the request's line is kept.
    // Headers repeated within the request itself all stay.
    if (!overridden) headers.push_back(d);
  }
  headers.insert(headers.end(), request.headers.begin(), request.headers.end());
  bool has_accept = false, has_content_type = false;
  for (const auto& h : headers) {
    if (!is_valid_header_value(h.value)) {
      setup_error_ = "builder error: failed to parse header value for " + h.name;
      return;
    }
    has_accept |= same_name(h.name, "Accept");
    has_content_type |= same_name(h.name, "Content-Type");
  }
  if (!has_accept) headers.push_back({"Accept", "*/*"});
  if (request.json_body && !has_content_type) headers.push_back({"Content-Type", "application/json"});
  for (const auto& h : headers) {
    std::string line = h.name + ": " + h.value;
    if (h.value.empty()) line = h.name + ";";  // curl's form for an empty header value
    headers_ = curl_slist_append(headers_, line.c_str());
  }
  headers_ = curl_slist_append(headers_, "Expect:");  // no 100-continue round trip
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  // Turns off a User-Agent set by option; one in the header list is still sent.
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, nullptr);

  if (!request.multipart.empty()) {
    mime_ = curl_mime_init(easy_);
    for (const auto& p : request.multipart) {
      curl_mimepart* part = curl_mime_addpart(mime_);
      curl_mime_name(part, p.name.c_str());
      if (p.reader) {
        // The part itself is the callback's argument, not a copy. No seek function is given, so
        // curl cannot rewind the reader to send the part a second time.
        curl_mime_data_cb(part, static_cast<curl_off_t>(p.size), &CurlRequest::on_part_read, nullptr, nullptr,
                          const_cast<MultipartPart*>(&p));
      } else if (!p.file_path.empty()) {
        if (curl_mime_filedata(part, p.file_path.c_str()) != CURLE_OK) {
          setup_error_ = "failed to read " + p.file_path;
          return;
        }
      } else {
        // curl copies the value, and the explicit size keeps NUL bytes in it; that is why
        // any_text_holds_nul does not look at `value`.
        curl_mime_data(part, p.value.data(), p.value.size());
      }
      // curl_mime_filedata has already named the part after the file on disk; this puts file_name
      // in its place, even when it is empty.
      if (!p.file_name.empty() || !p.file_path.empty() || p.reader) curl_mime_filename(part, p.file_name.c_str());
      if (!p.content_type.empty()) curl_mime_type(part, p.content_type.c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
  } else if (request.json_body) {
    // curl does not copy CURLOPT_POSTFIELDS, so the bytes must live in a member until the transfer
    // is over.
    body_ = *request.json_body;
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, body_.data());
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
  }
  if (request.method == "GET") {
    // Setting a body switches curl to POST; the custom verb makes the request line say GET again.
    if (request.json_body || !request.multipart.empty()) curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "GET");
    else curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "POST") {
    if (!request.json_body && request.multipart.empty()) {
      // The empty string selects POST, and the zero size gives it an empty body; without any data
      // set, curl would turn to its read callback.
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, 0L);
    }
  } else {
    // Without this curl would wait for the body that a HEAD answer announces but never carries.
    if (request.method == "HEAD") curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    // A PUT or PATCH without a body still says so ("Content-Length: 0"), as
    // a POST does; some servers otherwise wait for a body until they time out.
    bool body_method = request.method == "PUT" || request.method == "PATCH";
    if (body_method && !request.json_body && request.multipart.empty()) {
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, "");
      curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, 0L);
    }
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }

  // A request's 5 s wins over a client's 30 s and gives 5000 ms; with neither set, the transfer
  // has no total limit.
  auto total = request.timeout ? request.timeout : config.total_timeout;
  if (total) curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(total->count()));
  if (config.connect_timeout) curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_timeout->count()));
}

// The pointers start as null, so this also cleans up after a constructor that returned early.
CurlRequest::~CurlRequest() {
  if (mime_) curl_mime_free(mime_);
  if (headers_) curl_slist_free_all(headers_);
  if (easy_) curl_easy_cleanup(easy_);
}

std::string CurlRequest::describe(CURLcode code) const {
  std::string text = "error sending request: ";
  text += curl_easy_strerror(code);
  if (error_buffer_[0]) {
    text += " (";
    text += error_buffer_;
    text += ")";
  }
  return text;
}

std::string CurlRequest::describe_body(CURLcode code) const {
  std::string text = describe(code);
  // The first colon is the one in describe()'s fixed prefix, so "error sending request: X" becomes
  // "error reading response body: X".
  return "error reading response body" + text.substr(text.find(':'));
}

size_t CurlRequest::on_part_read(char* buffer, size_t size, size_t n, void* part) {
  long got = static_cast<MultipartPart*>(part)->reader(buffer, size * n);
  return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

size_t CurlRequest::on_header(char* data, size_t size, size_t n, void* self) {
  auto* req = static_cast<CurlRequest*>(self);
  std::string_view line(data, size * n);
  if (line.rfind("HTTP/", 0) == 0) {
    req->response_headers.clear();  // a new response (after a redirect)
    req->location_seen_ = false;
  } else if (line == "\r\n" || line == "\n") {
    long code = 0;
    curl_easy_getinfo(req->easy_, CURLINFO_RESPONSE_CODE, &code);
    bool informational = code >= 100 && code < 200;
    // A 302 counts as followed only with a Location header; without one it is the final answer,
    // and so is a 304.
    bool followed = code >= 300 && code < 400 && code != 304 && req->location_seen_;
    // For a 301 with Location and then a 200, the first blank line leaves final_status at 0 and
    // the second sets it to 200.
    if (code && !informational && !followed) req->final_status = code;
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.remove_suffix(1);
    std::string name(line.substr(0, colon));
    if (same_name(name, "Location")) req->location_seen_ = true;
    req->response_headers.push_back({std::move(name), std::string(value)});
  }
  // Any other count would make curl fail the transfer.
  return size * n;
}

}  // namespace detail
}  // namespace corvane
