// The quick way for the usual stream event: one flat object of short
// strings, small integers and literals. Its tokens are already in the
// written form of base/json_rewrite.h, so it is written straight from its
// text with only its members reordered.
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// Appends the written form of `text` to `out` and answers true when `text`
// is such an object; otherwise answers false and leaves `out` as it was.
// Refused (for the full path, which writes the same text for these too):
// nesting, escapes the writer would write otherwise, escaped keys,
// fractions, exponents, integers of 19 digits or more, "-0", leading zeros,
// invalid UTF-8, more than 32 members, anything after the object.
bool append_flat_json_object(std::string& out, std::string_view text);

}  // namespace corvane
