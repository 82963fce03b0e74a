// The pass-through path check on any path. A path that a family admits, that
// holds no parent segment and no control byte, must stay under that family's
// allow-list however it is read on its way: as a URL parser reads a path
// (tab, CR and LF dropped, "\" as "/", "." and ".." segments resolved with
// their dots escaped or not), and after every further round of
// percent-decoding a service may do, each read the same way and ending at a
// decoded NUL as a reader of C strings would. The reading here is written
// apart from the check, so the check is not tested with itself.
//
// Input: the first byte picks the family; when the second byte is odd the
// path is the family's first root followed by the rest, else the rest alone.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "workspace/passthrough.h"

using namespace corvane;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(c | 0x20);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A path as a URL parser, and then a service, resolves it.
std::string read_as_path(std::string_view raw) {
  std::string s;
  for (char c : raw) {
    if (c == '\0') break;
    if (c == '\t' || c == '\n' || c == '\r') continue;
    s += c == '\\' ? '/' : c;
  }
  std::vector<std::string> out;
  bool trailing_slash = false;
  std::size_t begin = s.empty() || s[0] != '/' ? 0 : 1;
  while (begin <= s.size()) {
    std::size_t end = s.find('/', begin);
    if (end == std::string::npos) end = s.size();
    std::string seg = lower(s.substr(begin, end - begin));
    bool last = end == s.size();
    if (seg == "." || seg == "%2e") {
      trailing_slash = last;
    } else if (seg == ".." || seg == ".%2e" || seg == "%2e." || seg == "%2e%2e") {
      if (!out.empty()) out.pop_back();
      trailing_slash = last;
    } else {
      out.push_back(s.substr(begin, end - begin));
      trailing_slash = false;
    }
    begin = end + 1;
  }
  std::string path;
  for (const auto& seg : out) path += "/" + seg;
  if (trailing_slash || path.empty()) path += "/";
  return path;
}

// Whether a resolved path (no query) is one the allow-list meant.
bool meant(std::span<const AllowedPath> allowed, const std::string& path) {
  for (const auto& a : allowed) {
    std::string root(a.path);
    if (path == root) return true;
    if (a.match == PathMatch::prefix && path.compare(0, root.size() + 1, root + "/") == 0) return true;
  }
  return false;
}

void check(const PassThroughFamily& family, const std::string& raw, const std::string& read, int round) {
  if (meant(family.paths, read)) return;
  std::fprintf(stderr, "%.*s admitted a path read as \"%s\" after %d decodings\n", static_cast<int>(family.command.size()),
               family.command.data(), read.c_str(), round);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto families = passthrough_families();
  const PassThroughFamily& family = families[data[0] % families.size()];
  std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::string path = (data[1] & 1) ? std::string(family.paths[0].path) + rest : rest;

  if (!path_admitted(family.paths, path) || has_parent_segment(path) || has_control_byte(path)) return 0;
  std::string raw = path.substr(0, path.find_first_of("?#"));
  // A service that decodes what it received before it resolves it, and one
  // that resolves, decodes and resolves again.
  std::string received = raw, resolved = read_as_path(raw);
  for (int round = 0; round <= 10; ++round) {
    check(family, path, read_as_path(received), round);
    check(family, path, resolved, round);
    received = decode(received);
    resolved = read_as_path(decode(resolved));
  }
  return 0;
}
