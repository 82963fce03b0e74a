// Whether the machine has a GPU the web view could render with.
#pragma once
#include <string>

namespace corvane {

// True when `dri_dir` holds a DRM render node (renderD*), the device a GL
// driver renders through. Without one (virtual machines, containers, remote
// and headless sessions, or only a firmware frame buffer) the web view's
// "hardware" compositing runs on Mesa's software rasterizer.
bool gpu_render_node_present(const std::string& dri_dir = "/dev/dri");

}  // namespace corvane
