// The script bridge as the page speaks it, apart from any web engine.
//
// The page's top frame sends every call as {t: this run's token, m: {cmd,
// args}}. A message without the token, or one that does not come from the
// program's own page, is refused outright. Every other message gets exactly
// one answer envelope, {"ok":true,"value":<result>} or
// {"ok":false,"error":"<text>"}: a name beginning "plugin:" is one of the
// shell's own calls (plugin_calls.h), any other name a command, and a name
// no command has is answered "Command {name} not found".
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/shell.h"

namespace corvane {

// Answers one call: ok with the result as JSON text, or an error text.
using Reply = std::function<void(bool ok, const std::string& text)>;

// What the bridge makes of one message.
struct BridgeAnswer {
  bool refused = false;  // not the page's message: reject it as such, no envelope
  std::string text;      // the envelope (JSON text), or the refusal text
};

class Bridge {
 public:
  // A named command: false when no command has the name, and then `reply`
  // is not called.
  using Commands = std::function<bool(const std::string& name, nlohmann::json args, Reply reply)>;

  // `product_name` titles the page's message dialogs that bring no title.
  Bridge(Shell& shell, Commands commands, std::string token, std::string product_name);

  // The token the page's top frame adds to every message.
  const std::string& token() const { return token_; }

  // One message as JSON text, from the page at `page_uri` (empty when the
  // web view shows none). `answer` runs exactly once, on the thread where
  // the call ends: at once, or later from a dialog or a command's task.
  void receive(std::string_view message, std::string_view page_uri, std::function<void(BridgeAnswer)> answer);

 private:
  Shell& shell_;
  Commands commands_;
  std::string token_;
  std::string product_name_;
};

// A fresh token for one run: 24 bytes from the system's random source, as hex.
std::string random_bridge_token();

// The envelope of one answer.
std::string answer_envelope(bool ok, const std::string& text);

// The answer to a name no command has.
std::string command_not_found(std::string_view name);

// The refusal of a message that is not the page's.
std::string bridge_refused_text();

}  // namespace corvane
