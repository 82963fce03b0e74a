// Files that come back from the service: a stored file or a task attachment
// saved under the private temporary folder and opened safely, and the task
// list exported to a file the user chose.
#include <algorithm>

#include "live/download_store.h"
#include "live/file_name_sanitizer.h"
#include "live/open_result.h"
#include "live/safe_open.h"
#include "platform/replace_file.h"
#include "service/base_url.h"
#include "service/service_client.h"
#include "service/tasks_export_args.h"
#include "shell/command_table.h"

namespace corvane {
namespace {

// GET through the API client with the download's own 120 s for the whole
// transfer. The body of a failed status is not read.
Outcome<HttpResponse> download(const std::string& token, const std::string& path) {
  auto client = build_api_client(token);
  if (!client) return client.failure();
  HttpRequest req;
  req.method = "GET";
  req.url = api_url(path);
  req.timeout = service_timeouts().download;
  return send_request(*client, req, success_body);
}

// Steps 2 to 7 of both opens: fetch, save under `folder` (cleaned segments
// below the private temporary folder) and open or reveal.
Result download_and_open(App& app, const std::string& token, const std::string& path, std::vector<std::string> folder,
                         const std::string& filename) {
  auto fetched = download(token, path);
  if (!fetched) return fetched.failure();
  if (!is_success(fetched->status)) return Result::error("Download failed: HTTP " + std::to_string(fetched->status));
  if (fetched->body_error) return Result::error("Read error: " + *fetched->body_error);

  std::string name = sanitize_file_name(filename);
  auto dir = make_download_folder(folder);
  if (!dir) return Result::error("Temp dir error: " + dir.error());
  std::string file = *dir + "/" + name;
  if (Status written = replace_file(file, fetched->body, FileModes::owner_only); !written.ok())
    return Result::error("Write error: " + written.error());

  auto action = open_or_reveal(app.shell, file, name);
  if (!action) return action.failure();
  return Result::of(OpenResult{*action, file});
}

Result open_vaultry_file(App& app, std::string id, std::string filename) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  return download_and_open(app, *token, "/desktop/vaultry/files/" + encode_url_value(id) + "/download",
                           {"brindlefox", sanitize_id_segment(id)}, filename);
}

// The task id names the request only; attachments are kept by their own id.
Result open_task_attachment(App& app, std::string task_id, std::string attachment_id, std::string filename) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  return download_and_open(
      app, *token,
      "/app/tasks/" + encode_url_value(task_id) + "/attachments/" + encode_url_value(attachment_id) + "/download",
      {"brindlefox", "task-attachments", sanitize_id_segment(attachment_id)}, filename);
}

std::string ascii_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// The export query: the format first, then each filter that is given and not
// empty, in a fixed order; "unassigned" replaces the two assignee filters.
std::string export_query(const TasksExportArgs& a, const std::string& format) {
  std::vector<std::string> parts{"format=" + encode_url_value(format)};
  auto add = [&](std::string_view key, const std::optional<std::string>& v) {
    if (v && !v->empty()) parts.push_back(std::string(key) + "=" + encode_url_value(*v));
  };
  if (a.statuses) {
    std::string joined;
    for (const auto& s : *a.statuses) {
      if (s.empty()) continue;
      if (!joined.empty()) joined += ',';
      joined += s;
    }
    add("statuses", joined);
  }
  add("priority", a.priority);
  add("tag", a.tag);
  if (a.unassigned.value_or(false)) {
    parts.push_back("unassigned=1");
  } else {
    add("assigneeAgentId", a.assignee_agent_id);
    add("assigneeUserId", a.assignee_user_id);
  }
  add("q", a.q);
  add("dateFrom", a.date_from);
  add("dateTo", a.date_to);
  std::string query;
  for (const auto& p : parts) {
    if (!query.empty()) query += '&';
    query += p;
  }
  return query;
}

Result export_tasks(App& app, TasksExportArgs args) {
  auto token = signed_in_token(app.session_token());
  if (!token) return token.failure();
  std::string format = ascii_lower(args.format);
  if (format != "csv" && format != "pdf" && format != "xlsx")
    return Result::error("Unsupported export format: " + args.format);

  auto fetched = download(*token, "/app/tasks/export?" + export_query(args, format));
  if (!fetched) return fetched.failure();
  if (!is_success(fetched->status)) return Result::error("Export failed: HTTP " + std::to_string(fetched->status));
  if (fetched->body_error) return Result::error("Read error: " + *fetched->body_error);
  if (Status written = replace_file(args.dest_path, fetched->body, FileModes::no_execute); !written.ok())
    return Result::error("Write error: " + written.error());
  return Result::of(args.dest_path);
}

}  // namespace

std::vector<Command> download_commands() {
  return {
      command<&open_vaultry_file>("open_vaultry_file", Kind::async_long, {"id", "filename"}),
      command<&open_task_attachment>("open_task_attachment", Kind::async_long,
                                     {"taskId", "attachmentId", "filename"}),
      command<&export_tasks>("export_tasks", Kind::async_long, {"args"}),
  };
}

}  // namespace corvane
