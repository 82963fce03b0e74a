// The user's team agents: the list, the notes kept on an agent, and the
// maintenance actions (reset, repair, reboot, destroy, repurpose). Every
// command makes one request; refused actions report the service's words.
#include "service/base_url.h"
#include "service/service_client.h"
#include "service/team_agent_records.h"
#include "shell/command_table.h"
#include "workspace/action_failure.h"
#include "workspace/managed_bot_commands.h"

namespace corvane {
namespace {

// The id goes through encode_url_value, but `rest` is appended as it stands: a caller that puts
// another id there must encode it first, as delete_agent_note does.
std::string agent_path(const std::string& agent_id, std::string_view rest) {
  return "/app/team/agents/" + encode_url_value(agent_id) + std::string(rest);
}

Result list_team_agents(App& app) {
  auto r = signed_in_request(app.session_token(), "GET", "/desktop/agents");
  if (!r) return r.failure();
  if (!is_success(r->status)) return Result::error(api_status_error(r->status));
  auto answer = read_body<DesktopAgentsResponse>(*r);
  if (!answer) return answer.failure();
  // An answer that carries no agents value shows as an empty list, not as an error.
  return Result::of(answer->agents.value_or(std::vector<DesktopAgent>{}));
}

Result list_agent_notes(App& app, std::string agent_id) {
  auto r = signed_in_request(app.session_token(), "GET", agent_path(agent_id, "/notes"));
  if (!r) return r.failure();
  // The two list commands report a refusal by its status alone; the service's own words are looked
  // up only for the actions further down.
  if (!is_success(r->status)) return Result::error(api_status_error(r->status));
  // A body that is not JSON at all still fails the command. The leniency below covers only
  // readable JSON of the wrong shape, so "{}" gives an empty list.
  auto body = reply_json_required(*r);
  if (!body) return body.failure();
  // A list we cannot read whole shows as no notes rather than an error.
  std::vector<AgentNote> notes;
  if (body->is_object()) {
    auto it = body->find("notes");
    if (it != body->end()) {
      auto read = read_parsed<std::vector<AgentNote>>(*it);
      if (read) notes = std::move(read.value());
    }
  }
  return Result::of(notes);
}

Result null_action(App& app, const std::string& path, const json& body, std::string_view failure) {
  return null_result_action(app, "POST", path, dump_json(body), failure);
}

// An action whose success answers the service's JSON (null when it is not JSON).
Result json_action(App& app, const std::string& path, const json& body, std::string_view failure) {
  auto r = signed_in_request(app.session_token(), "POST", path, dump_json(body));
  if (!r) return r.failure();
  // Read before the status is tested because both outcomes use it: a success relays the value, a
  // refusal searches it for the service's words.
  auto value = read_body_lenient(*r);
  if (is_success(r->status)) return json_result(value);
  return Result::error(failed_action(value, failure));
}

Result create_agent_note(App& app, std::string agent_id, std::string text) {
  return null_action(app, agent_path(agent_id, "/notes"), json{{"content", text}}, "Failed to create note");
}

// Calls null_result_action directly because null_action sends a POST with a body, and this is a
// DELETE without one.
Result delete_agent_note(App& app, std::string agent_id, std::string note_id) {
  return null_result_action(app, "DELETE", agent_path(agent_id, "/notes/" + encode_url_value(note_id)), std::nullopt,
                            "Failed to delete note");
}

// json::object() makes the body an empty object; a default-constructed json would be null instead.
Result reset_agent(App& app, std::string agent_id) {
  return null_action(app, agent_path(agent_id, "/reset"), json::object(), "Failed to reset agent");
}

Result repair_agent(App& app, std::string agent_id) {
  return null_action(app, agent_path(agent_id, "/repair"), json::object(), "Failed to repair agent");
}

Result reboot_agent_instance(App& app, std::string agent_id) {
  return null_action(app, agent_path(agent_id, "/instance/reboot"), json::object(), "Failed to reboot instance");
}

Result destroy_agent(App& app, std::string agent_id, std::optional<bool> destroy_immediately) {
  // Leaving the flag out means destroying at once: an absent value is sent as true, and only an
  // explicit false asks for anything else.
  json body{{"destroyImmediately", destroy_immediately.value_or(true)}};
  return json_action(app, agent_path(agent_id, "/destroy"), body, "Failed to destroy agent");
}

Result repurpose_agent(App& app, std::string agent_id, std::optional<std::string> name,
                       std::optional<std::vector<std::string>> role_slugs,
                       std::optional<std::string> functionality_descriptor, std::optional<bool> reset_identity) {
  // Only the fields the caller gave are sent, so the service can tell "not mentioned" from a new
  // value. An empty role list that was given still goes out as [], and with no options at all the
  // body is {}. The page's "name" travels as "agentName".
  json body = json::object();
  if (name) body["agentName"] = *name;
  if (functionality_descriptor) body["functionalityDescriptor"] = *functionality_descriptor;
  if (reset_identity) body["resetIdentity"] = *reset_identity;
  if (role_slugs) body["roleSlugs"] = *role_slugs;
  return json_action(app, agent_path(agent_id, "/repurpose"), body, "Failed to repurpose agent");
}

}  // namespace

std::vector<Command> agent_commands() {
  // The argument names pair by position with each handler's parameters after `app`, so a change of
  // order on one side must be made on the other. The compiler does not catch a slip between
  // parameters of one type: "agentId" and "noteId" swapped would still build and would send each
  // id in the other's place.
  std::vector<Command> list{
      command<&list_team_agents>("list_team_agents", Kind::async),
      command<&list_agent_notes>("list_agent_notes", Kind::async, {"agentId"}),
      command<&create_agent_note>("create_agent_note", Kind::async, {"agentId", "text"}),
      command<&delete_agent_note>("delete_agent_note", Kind::async, {"agentId", "noteId"}),
      command<&reset_agent>("reset_agent", Kind::async, {"agentId"}),
      command<&repair_agent>("repair_agent", Kind::async, {"agentId"}),
      command<&reboot_agent_instance>("reboot_agent_instance", Kind::async, {"agentId"}),
      command<&destroy_agent>("destroy_agent", Kind::async, {"agentId", "destroyImmediately"}),
      command<&repurpose_agent>("repurpose_agent", Kind::async,
                                {"agentId", "name", "roleSlugs", "functionalityDescriptor", "resetIdentity"}),
  };
  // The managed bot commands join the list here, so code that registers agent_commands() must not
  // add them again. The returned vector lives until the loop ends, which is why its elements can
  // be moved out.
  for (Command& c : managed_bot_commands()) list.push_back(std::move(c));
  return list;
}

}  // namespace corvane
