// The file-name cleaners on any bytes: the result is always a name of its
// own inside a folder (never empty, ".", ".."), holds no "/" and no NUL and
// is valid UTF-8; a cleaned id holds no "." at all.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/utf8_text.h"
#include "live/file_name_sanitizer.h"

using namespace corvane;

namespace {

void check(const char* cleaner, std::string_view in, const std::string& out) {
  const char* fault = nullptr;
  if (out.empty() || out == "." || out == "..") fault = "names no file of its own";
  else if (out.find('/') != std::string::npos) fault = "holds a /";
  else if (out.find('\0') != std::string::npos) fault = "holds a NUL";
  else if (!is_valid_utf8(out)) fault = "is not UTF-8";
  if (!fault) return;
  std::fprintf(stderr, "%s: the result of %zu bytes %s\n", cleaner, in.size(), fault);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string name = sanitize_file_name(in), id = sanitize_id_segment(in);
  check("sanitize_file_name", in, name);
  check("sanitize_id_segment", in, id);
  if (id.find('.') != std::string::npos) {
    std::fprintf(stderr, "sanitize_id_segment kept a dot\n");
    std::abort();
  }
  return 0;
}
