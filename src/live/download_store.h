// Where downloaded files are kept: folders under the user's private
// temporary folder.
#pragma once
#include <string>
#include <vector>

#include "base/outcome.h"

namespace corvane {

// The private temporary folder followed by `segments` (already cleaned),
// created with every missing parent, each private to the user. Fails with
// the system's description.
Outcome<std::string> make_download_folder(const std::vector<std::string>& segments);

}  // namespace corvane
