#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gpu_probe.h"

namespace fs = std::filesystem;

// Only a render node counts: a card node alone is what a firmware frame
// buffer (simpledrm) offers, with no GL driver behind it.
TEST(GpuProbe, OnlyARenderNodeCountsAsAGpu) {
  struct Case {
    std::vector<std::string> nodes;
    bool gpu;
  } cases[] = {
      {{}, false},
      {{"card0"}, false},
      {{"card0", "by-path"}, false},
      {{"renderD"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    fs::path dir = fs::path(CORVANE_TEST_TMP) / ("gpu-probe-" + std::to_string(n++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const auto& node : c.nodes) std::ofstream(dir / node).put('\0');
    EXPECT_EQ(corvane::gpu_render_node_present(dir.string()), c.gpu) << testing::PrintToString(c.nodes);
  }
  EXPECT_FALSE(corvane::gpu_render_node_present((fs::path(CORVANE_TEST_TMP) / "no-such-dri").string()));
}
