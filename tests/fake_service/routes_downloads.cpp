// Default download routes of the program-mode stand-in: stored files, task
// attachments and the task export, each answering small fixed content.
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
  s.on("GET", "/app/tasks/export", [](const httplib::Request& req, httplib::Response& res) {
    std::string format = req.get_param_value("format");
    if (format == "csv") {
      res.set_content("id,title,status\n1,Example task,todo\n", "text/csv");
    } else if (format == "pdf") {
      res.set_content("%PDF-1.4\n% example export\n%%EOF\n", "application/pdf");
    } else if (format == "xlsx") {
      res.set_content(std::string("PK\x03\x04", 4) + "example export",
                      "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    } else {
      res.status = 400;
      res.set_content("{\"ok\":false,\"error\":\"unsupported format\"}", "application/json");
    }
  });
});

}  // namespace
}  // namespace corvane::fake
