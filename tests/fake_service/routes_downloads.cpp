// Default download routes of the program-mode stand-in: stored files and task
// attachments, each answering small fixed content (the task export is the
// board's, in routes_tasks.cpp).
#include "fake_service/fake_service.h"

namespace corvane::fake {
namespace {

const RouteRegistrar downloads("downloads", [](FakeService& s) {
  s.on("GET", "/desktop/vaultry/files/[^/]+/download", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("Stored file\n", "text/plain");
  });
  s.on("GET", "/app/tasks/[^/]+/attachments/[^/]+/download", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("Task attachment\n", "text/plain");
  });
});

}  // namespace
}  // namespace corvane::fake
