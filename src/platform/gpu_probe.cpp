/*
 * Scans a directory for the first entry whose name marks it as a render node.
 */
#include "platform/gpu_probe.h"

#include <filesystem>
#include <system_error>

namespace corvane {

bool gpu_render_node_present(const std::string& dri_dir) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dri_dir, ec);
  if (ec) return false;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    // "renderD128" counts; the bare prefix, seven characters long, does not.
    if (name.rfind("renderD", 0) == 0 && name.size() > 7) return true;
  }
  return false;
}

}  // namespace corvane
