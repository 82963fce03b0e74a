// The fourteen pass-through request commands, one per feature family.
#include "shell/command_table.h"
#include "workspace/passthrough.h"

namespace corvane {
namespace {

template <std::size_t I>
Result family_request(App& app, TasksRequestArgs args) {
  return pass_through(app, passthrough_families()[I], args);
}

template <std::size_t... I>
std::vector<Command> family_commands(std::index_sequence<I...>) {
  return {command<&family_request<I>>(passthrough_families()[I].command, Kind::async, {"args"})...};
}

}  // namespace

std::vector<Command> passthrough_commands() { return family_commands(std::make_index_sequence<kPassThroughFamilyCount>{}); }

}  // namespace corvane
