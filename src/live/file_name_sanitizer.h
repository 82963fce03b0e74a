// Cleaning names from the service before they become parts of a local path.
// Each character is kept or becomes one "_", so a cleaned text has as many
// characters as the original and can never hold a path separator or a NUL.
// A text that would clean to "." or ".." gets "_" or "__", and an empty one
// "_", so the result always names a file of its own inside its folder.
#pragma once
#include <string>
#include <string_view>

namespace corvane {

// Keeps letters and digits of any script, "-", "." and "_".
std::string sanitize_file_name(std::string_view name);
// Keeps letters and digits of any script and "-" ("." and "_" too become "_").
std::string sanitize_id_segment(std::string_view id);

}  // namespace corvane
