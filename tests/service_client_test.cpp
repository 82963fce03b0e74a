// The shared request path against the stand-in service: base URL, headers,
// client variants and their time-outs, the status test and error strings.
#include <gtest/gtest.h>

#include <thread>

#include "fake_service/fake_service.h"
#include "service/base_url.h"
#include "service/service_client.h"

using namespace corvane;

namespace {

// The API family's mapping of an answer to a result or its error string.
std::string api_outcome(const Outcome<HttpResponse>& r) {
  if (!r) return r.error();
  if (!is_success(r->status)) return api_status_error(r->status);
  return "ok " + std::to_string(r->status);
}

struct EnvCase {
  const char* desktop;  // nullptr: unset
  const char* plain;
  const char* expected;
};

}  // namespace

TEST(ServiceClient, BaseUrlResolution) {
  const std::vector<EnvCase> cases = {
      {"https://a.example///", nullptr, "https://a.example"},
      {"", "https://b.example", ""},
      {nullptr, "https://b.example/", "https://b.example"},
      {"///", nullptr, ""},
      {nullptr, nullptr, "https://app.brindlefox.com"},
      {"\xff\xfe", "https://c.example", "https://c.example"},
  };
  for (const auto& c : cases) {
    if (c.desktop) setenv("DESKTOP_BF_BASE_URL", c.desktop, 1);
    else unsetenv("DESKTOP_BF_BASE_URL");
    if (c.plain) setenv("BF_BASE_URL", c.plain, 1);
    else unsetenv("BF_BASE_URL");
    EXPECT_EQ(resolve_base_url(), c.expected);
  }
  unsetenv("BF_BASE_URL");
  setenv("DESKTOP_BF_BASE_URL", "", 1);
  auto r = api_request(Token("t"), "GET", "/app/x");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().rfind("Network error: ", 0), 0u);
}

TEST(ServiceClient, EncodeUrlValue) {
  EXPECT_EQ(encode_url_value("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(encode_url_value("a b/c?d&e+f%g"), "a%20b%2Fc%3Fd%26e%2Bf%25g");
  EXPECT_EQ(encode_url_value("é"), "%C3%A9");
  EXPECT_EQ(encode_url_value(std::string("\0x", 2)), "%00x");
  // A value can never become a dot segment of the path.
  EXPECT_EQ(encode_url_value("."), "%2E");
  EXPECT_EQ(encode_url_value(".."), "%2E%2E");
  EXPECT_EQ(encode_url_value("..x"), "..x");
}

TEST(ServiceClient, DefaultHeadersAndTokens) {
  fake::FakeService svc;
  svc.reply("GET", "/app/h", 200, "{}");
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);

  ASSERT_TRUE(api_request(Token("abc"), "GET", "/app/h").ok());
  ASSERT_TRUE(api_request(Token(""), "GET", "/app/h").ok());
  ASSERT_TRUE(api_request(Token("a\tb"), "GET", "/app/h").ok());
  ASSERT_TRUE(api_request(std::nullopt, "GET", "/app/h").ok());
  auto reqs = svc.requests_to("/app/h");
  ASSERT_EQ(reqs.size(), 4u);
  EXPECT_EQ(reqs[0].header("Authorization"), "Bearer abc");
  EXPECT_EQ(reqs[0].header("Content-Type"), "application/json");
  EXPECT_EQ(reqs[0].header("Accept"), "application/json");
  EXPECT_FALSE(reqs[0].header("User-Agent").has_value());
  EXPECT_FALSE(reqs[0].header("Accept-Encoding").has_value());
  // HTTP drops whitespace at the end of a field value, so "Bearer " arrives
  // as "Bearer" (curl sends the space).
  EXPECT_EQ(reqs[1].header("Authorization"), "Bearer");
  EXPECT_EQ(reqs[2].header("Authorization"), "Bearer a\tb");
  EXPECT_FALSE(reqs[3].header("Authorization").has_value());

  // A control character cannot form the header: nothing is sent.
  svc.clear_requests();
  for (const char* bad : {"a\nb", "a\rb", "a\x7f"}) {
    auto r = api_request(Token(bad), "GET", "/app/h");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().rfind("Network error: ", 0), 0u) << r.error();
  }
  EXPECT_TRUE(svc.requests().empty());

  // The request's own Accept replaces the default.
  auto client = build_stream_client(Token("t"));
  ASSERT_TRUE(client.ok());
  HttpRequest req;
  req.url = svc.url() + "/app/h";
  req.headers.push_back({"Accept", "text/event-stream"});
  ASSERT_TRUE(send_request(*client, req).ok());
  EXPECT_EQ(svc.requests().back().header("Accept"), "text/event-stream");
  // Clients without the program's headers send Accept */* and no token.
  ASSERT_TRUE(send_request(build_sign_in_client(), [&] { HttpRequest r; r.url = svc.url() + "/app/h"; return r; }()).ok());
  EXPECT_EQ(svc.requests().back().header("Accept"), "*/*");
  EXPECT_FALSE(svc.requests().back().header("Authorization").has_value());
}

TEST(ServiceClient, StatusTestAndBody) {
  fake::FakeService svc;
  svc.reply("DELETE", "/x/204", 204, "");
  svc.reply("GET", "/x/304", 304, "");
  svc.reply("GET", "/x/404", 404, R"({"error":"nope"})");
  svc.reply("POST", "/x/echo", 200, R"({"ok":true})");
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  EXPECT_EQ(api_outcome(api_request(Token("t"), "DELETE", "/x/204")), "ok 204");
  EXPECT_EQ(api_outcome(api_request(Token("t"), "GET", "/x/304")), "API error: HTTP 304");
  EXPECT_EQ(api_outcome(api_request(Token("t"), "GET", "/x/404")), "API error: HTTP 404");
  EXPECT_EQ(api_outcome(api_request(Token("t"), "POST", "/x/echo", R"({"a":1})")), "ok 200");
  EXPECT_EQ(svc.requests_to("/x/echo").at(0).body, R"({"a":1})");
  EXPECT_EQ(svc.requests_to("/x/204").at(0).method, "DELETE");

  EXPECT_EQ(body_excerpt(""), "empty response body");
  EXPECT_EQ(body_excerpt(std::string(160, 'a')), std::string(160, 'a'));
  EXPECT_EQ(body_excerpt(std::string(300, 'b')), std::string(160, 'b') + "...");
  // The cut counts characters, so a two-byte character is kept whole.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "é";
  std::string cut = body_excerpt(wide);
  EXPECT_EQ(cut.size(), 320u + 3u);
  EXPECT_EQ(parse_error(), "Parse error: error decoding response body");
}

TEST(ServiceClient, SlowAnswerFailsTheApiClientButNotADownload) {
  fake::FakeService svc;
  svc.on("GET", "/slow", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    res.set_content("done", "text/plain");
  });
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  auto saved = service_timeouts();
  service_timeouts().api = Millis(250);
  service_timeouts().download = Millis(5000);

  auto api = api_request(Token("t"), "GET", "/slow");
  ASSERT_FALSE(api.ok());
  EXPECT_EQ(api.error().rfind("Network error: ", 0), 0u);

  auto client = build_api_client(Token("t"));
  ASSERT_TRUE(client.ok());
  HttpRequest req;
  req.url = api_url("/slow");
  req.timeout = service_timeouts().download;
  auto download = send_request(*client, req);
  ASSERT_TRUE(download.ok()) << download.error();
  EXPECT_EQ(download->body, "done");
  service_timeouts() = saved;
}

// The HTTP library reads these as C strings: a NUL would silently cut the
// URL, the method or a part's name, so such a request is never sent.
TEST(ServiceClient, NoTextWithANulReachesTheHttpLibrary) {
  using namespace std::string_literals;
  fake::FakeService svc;
  for (const char* m : {"GET", "POST", "PUT"}) svc.reply(m, ".*", 200, "{}");
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);
  auto client = build_api_client(Token("t"));
  ASSERT_TRUE(client.ok());
  auto base = [&] {
    HttpRequest r;
    r.url = svc.url() + "/app/h";
    return r;
  };
  auto part = [](auto edit) {
    MultipartPart p;
    p.name = "files";
    p.value = "bytes\0are fine here"s;
    p.file_name = "a.txt";
    p.content_type = "text/plain";
    edit(p);
    return p;
  };
  std::vector<HttpRequest> bad(6, base());
  bad[0].url = svc.url() + "/app/h\0/../admin"s;
  bad[1].method = "PUT\0X"s;
  bad[2].multipart.push_back(part([](MultipartPart& p) { p.name = "files\0x"s; }));
  bad[3].multipart.push_back(part([](MultipartPart& p) { p.file_name = "a.txt\0.exe"s; }));
  bad[4].multipart.push_back(part([](MultipartPart& p) { p.content_type = "text/plain\0x"s; }));
  bad[5].headers.push_back({"X-Name\0x"s, "v"});
  for (std::size_t i = 0; i < bad.size(); ++i) {
    auto r = send_request(*client, bad[i]);
    ASSERT_FALSE(r.ok()) << i;
    EXPECT_EQ(r.error(), "Network error: builder error: a NUL byte in the request") << i;
  }
  EXPECT_TRUE(svc.requests().empty());

  // A NUL inside a body is only data.
  HttpRequest fine = base();
  fine.method = "POST";
  fine.multipart.push_back(part([](MultipartPart&) {}));
  auto r = send_request(*client, fine);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(svc.requests().size(), 1u);
  EXPECT_NE(svc.requests()[0].body.find("bytes\0are fine here"s), std::string::npos);
}

// An error body is held only as far as an error text needs; a success body
// has the ceiling its request sets, and none without one.
TEST(ServiceClient, BodiesHeldInMemoryHaveACeiling) {
  fake::FakeService svc;
  const std::string big(kMaxErrorBody + 4096, 'e');
  svc.reply("GET", "/app/broken", 500, big, "text/html");
  svc.reply("GET", "/app/large", 200, big, "application/octet-stream");
  setenv("DESKTOP_BF_BASE_URL", svc.url().c_str(), 1);

  auto error = api_request(Token("t"), "GET", "/app/broken");
  ASSERT_TRUE(error.ok()) << error.error();
  EXPECT_EQ(error->status, 500);
  EXPECT_EQ(error->body_error, "the body is larger than 64 KiB");
  EXPECT_EQ(error->body, big.substr(0, kMaxErrorBody));

  auto whole = api_request(Token("t"), "GET", "/app/large");
  ASSERT_TRUE(whole.ok());
  EXPECT_FALSE(whole->body_error);
  EXPECT_EQ(whole->body, big);

  auto client = build_api_client(Token("t"));
  ASSERT_TRUE(client.ok());
  HttpRequest req;
  req.url = svc.url() + "/app/large";
  req.max_body = 1000;
  auto capped = send_request(*client, req);
  ASSERT_TRUE(capped.ok());
  EXPECT_EQ(capped->body_error, "the body is larger than 1000 bytes");
  EXPECT_EQ(capped->body.size(), 1000u);
}
