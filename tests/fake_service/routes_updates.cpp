// Update routes of the program-mode stand-in: the manifest endpoint answers
// 204 (no update) until a test scripts another answer through /__fake/reply.
#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

const RouteRegistrar updates("updates", [](FakeService& s) {
  s.on("GET", "/desktop-updates/[^/]+\\.json", [](const httplib::Request&, httplib::Response& res) {
    res.status = 204;
  });
});

}  // namespace
}  // namespace corvane::fake
