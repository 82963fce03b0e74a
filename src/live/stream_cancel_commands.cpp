// The cancel commands: each puts a request id into its stream's cancel set,
// where the running relay finds it at its next check and stops.
#include "shell/command_table.h"

namespace corvane {
namespace {

Result quick_chat_cancel(App& app, std::string request_id) {
  insert_id(*app.state.quick_chat_cancels, request_id);
  return Result::null();
}

Result tasks_stream_cancel(App& app, std::string request_id) {
  insert_id(*app.state.tasks_stream_cancels, request_id);
  return Result::null();
}

Result gleanwire_stream_cancel(App& app, std::string request_id) {
  insert_id(*app.state.gleanwire_stream_cancels, request_id);
  return Result::null();
}

}  // namespace

std::vector<Command> stream_cancel_commands() {
  return {
      command<&quick_chat_cancel>("quick_chat_cancel", Kind::sync, {"requestId"}),
      command<&tasks_stream_cancel>("tasks_stream_cancel", Kind::sync, {"requestId"}),
      command<&gleanwire_stream_cancel>("gleanwire_stream_cancel", Kind::sync, {"requestId"}),
  };
}

}  // namespace corvane
