// The media type of a file, guessed from its name alone (the desktop's
// shared MIME database, through GIO).
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// By the extension of `file_name` (the text after its last "."; a name whose
// only "." is its first character has none), without regard to case.
// No extension, or one the database does not know: "application/octet-stream".
std::string content_type_for_name(std::string_view file_name);

}  // namespace corvane
