// The file-store commands: list with filters and paging, delete one or by
// filter, share and unshare one, revoke every public link, and the upload.
// Each makes one request under "/desktop/vaultry/".
#include "live/vaultry_upload.h"
#include "service/base_url.h"
#include "service/service_client.h"
#include "service/vaultry_records.h"
#include "shell/command_table.h"

namespace corvane {
namespace {

using Text = std::optional<std::string>;
using Count = std::optional<std::uint32_t>;

// The list and the bulk delete use this path as it stands; file_path builds the path of a single
// file on it.
const std::string kFiles = "/desktop/vaultry/files";

// The id is encoded before it joins the path. share_request appends "/share" to the result.
std::string file_path(const std::string& id) { return kFiles + "/" + encode_url_value(id); }

// One signed-in request; a status outside 200-299 is an error.
Outcome<HttpResponse> vaultry_request(App& app, std::string_view method, const std::string& path,
                                      std::optional<std::string> body = std::nullopt) {
  auto response = signed_in_request(app.session_token(), method, path, std::move(body));
  if (!response) return response;
  // Callers can therefore take any response they receive as a success and go straight to its body.
  if (!is_success(response->status)) return fail(api_status_error(response->status));
  return response;
}

// The list query: non-empty filters encoded, `limit` whenever given, `offset`
// only when not 0, in this order.
std::string list_query(const Text& q, const Text& file_type, const Text& date_from, const Text& date_to,
                       const Text& project_id, const Count& limit, const Count& offset) {
  std::string query;
  // Adds the value as it is, so text must be encoded beforehand, as add_text does; the decimal
  // numbers need no encoding.
  auto add = [&query](std::string_view key, const std::string& value) {
    // The first pair gets "?" and later ones "&": q "tax", limit 20 and offset 0 give
    // "?q=tax&limit=20". With nothing to add the query stays empty and the plain path is
    // requested.
    query += query.empty() ? "?" : "&";
    query += key;
    query += '=';
    query += value;
  };
  auto add_text = [&add](std::string_view key, const Text& value) {
    // An absent filter and an empty one are treated alike: neither reaches the query.
    if (value && !value->empty()) add(key, encode_url_value(*value));
  };
  add_text("q", q);
  add_text("type", file_type);
  add_text("dateFrom", date_from);
  add_text("dateTo", date_to);
  add_text("projectId", project_id);
  // A limit of 0 is still sent, unlike an offset of 0.
  if (limit) add("limit", std::to_string(*limit));
  if (offset && *offset != 0) add("offset", std::to_string(*offset));
  return query;
}

Result list_vaultry_files(App& app, Text q, Text file_type, Text date_from, Text date_to, Text project_id,
                          Count limit, Count offset) {
  auto r = vaultry_request(app, "GET",
                           kFiles + list_query(q, file_type, date_from, date_to, project_id, limit, offset));
  if (!r) return r.failure();
  auto list = read_body<VaultryListResponse>(*r);
  if (!list) return list.failure();
  VaultryListResult result;
  if (list->files) result.files = std::move(*list->files);
  // Needs the files moved in first, since their number stands in for a missing total: three files
  // without a total give 3, which counts this page only.
  result.total = list->total.value_or(static_cast<std::int64_t>(result.files.size()));
  return Result::of(result);
}

Result delete_vaultry_file(App& app, std::string id) {
  auto r = vaultry_request(app, "DELETE", file_path(id));
  if (!r) return r.failure();
  return Result::null();
}

Result bulk_delete_vaultry_files_matching(App& app, Text q, Text file_type, Text date_from, Text date_to) {
  // Unlike the list query, all four keys are sent, with "" for an absent filter. With only q "tax"
  // the filter is {"dateFrom":"","dateTo":"","q":"tax","type":""}.
  json filter = {{"dateFrom", date_from.value_or("")},
                 {"dateTo", date_to.value_or("")},
                 {"q", q.value_or("")},
                 {"type", file_type.value_or("")}};
  auto r = vaultry_request(app, "DELETE", kFiles, dump_json(json{{"filter", filter}}));
  if (!r) return r.failure();
  // Whatever the body, a success deletes: a count we cannot read is 0.
  std::uint32_t deleted = 0;
  // Read leniently because the files are already deleted by now; an error over the body would tell
  // the page that the deletion failed.
  auto body = read_body_lenient(*r);
  if (body && body->is_object()) {
    auto it = body->find("deleted");
    // A missing, negative, fractional or text count leaves 0. A larger count keeps its low 32
    // bits, so 4294967297 gives 1.
    if (it != body->end() && it->is_number_unsigned())
      deleted = static_cast<std::uint32_t>(it->get<std::uint64_t>() & 0xFFFFFFFFu);
  }
  return Result::json_text(std::to_string(deleted));
}

// Sharing and unsharing use the same path and differ only in the method: POST shares, DELETE
// unshares. Both answer with the file's record, which goes back to the page.
Result share_request(App& app, std::string_view method, const std::string& id) {
  auto r = vaultry_request(app, method, file_path(id) + "/share");
  if (!r) return r.failure();
  auto share = read_body<VaultryShareResponse>(*r);
  if (!share) return share.failure();
  // A success without a file is reported as an error, as there is no record to hand back.
  if (!share->file) return Result::error("No file in response");
  return Result::of(*share->file);
}

Result share_vaultry_file(App& app, std::string id) { return share_request(app, "POST", id); }
Result unshare_vaultry_file(App& app, std::string id) { return share_request(app, "DELETE", id); }

// Here, unlike in the bulk delete, an unreadable answer is an error although the request itself
// succeeded. An error from this command therefore does not prove that the links are still public.
Result unshare_all_vaultry_files(App& app) {
  auto r = vaultry_request(app, "POST", "/desktop/vaultry/share/disable-all");
  if (!r) return r.failure();
  auto answer = read_body<VaultryDisableAllResponse>(*r);
  if (!answer) return answer.failure();
  // The count goes back as a bare JSON number, for example 7, not inside an object.
  return Result::json_text(std::to_string(answer->disabled));
}

}  // namespace

// Ties the page's command names and argument keys to the functions, keys in parameter order after
// App&. The upload alone is registered as async_long.
std::vector<Command> vaultry_commands() {
  return {
      command<&list_vaultry_files>("list_vaultry_files", Kind::async,
                                   {"q", "fileType", "dateFrom", "dateTo", "projectId", "limit", "offset"}),
      command<&delete_vaultry_file>("delete_vaultry_file", Kind::async, {"id"}),
      command<&bulk_delete_vaultry_files_matching>("bulk_delete_vaultry_files_matching", Kind::async,
                                                   {"q", "fileType", "dateFrom", "dateTo"}),
      command<&share_vaultry_file>("share_vaultry_file", Kind::async, {"id"}),
      command<&unshare_vaultry_file>("unshare_vaultry_file", Kind::async, {"id"}),
      command<&unshare_all_vaultry_files>("unshare_all_vaultry_files", Kind::async),
      command<&upload_to_vaultry>("upload_to_vaultry", Kind::async_long, {"paths"}),
  };
}

}  // namespace corvane
