#include "platform/bridge.h"

#include <spdlog/spdlog.h>
#include <sys/random.h>

#include <atomic>
#include <cstdio>

#include "base/json_text.h"
#include "platform/page_scripts.h"
#include "platform/plugin_calls.h"

namespace corvane {
namespace {

using nlohmann::json;

// Compares in time that depends only on the length, so the page's token
// cannot be guessed a character at a time.
bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Whether the message carries this run's token.
bool carries_token(const json& message, const std::string& token) {
  if (!message.is_object()) return false;
  auto t = message.find("t");
  return t != message.end() && t->is_string() && same_text(t->get_ref<const std::string&>(), token);
}

}  // namespace

std::string random_bridge_token() {
  unsigned char bytes[24];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  std::string out;
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    out += hex;
  }
  return out;
}

std::string answer_envelope(bool ok, const std::string& text) {
  if (ok) return "{\"ok\":true,\"value\":" + text + "}";
  return dump_json(json{{"ok", false}, {"error", text}});
}

std::string command_not_found(std::string_view name) { return "Command " + std::string(name) + " not found"; }

std::string bridge_refused_text() {
  return "Refused: the bridge answers only the top frame of the program's own page";
}

Bridge::Bridge(Shell& shell, Commands commands, std::string token, std::string product_name)
    : shell_(shell), commands_(std::move(commands)), token_(std::move(token)), product_name_(std::move(product_name)) {}

void Bridge::receive(std::string_view text, std::string_view page_uri, std::function<void(BridgeAnswer)> answer) {
  // Read as every other untyped value is, within the depth the program can
  // copy and write back; an unreadable message carries no token.
  json message = parse_json_value(text).value_or(json());
  // Only the top frame of the embedded page carries the token.
  if (!carries_token(message, token_) || !is_page_uri(page_uri)) {
    spdlog::warn("Bridge message refused: not from the top frame of the program's own page");
    spdlog::debug("Refused bridge message from {}: {}", page_uri, dump_json(message));
    answer(BridgeAnswer{true, bridge_refused_text()});
    return;
  }
  // The page's call settles once: a second answer (a command that answers
  // twice by mistake) is dropped.
  auto answered = std::make_shared<std::atomic<bool>>(false);
  Reply reply = [answer = std::move(answer), answered](bool ok, const std::string& result) {
    if (answered->exchange(true)) return;
    answer(BridgeAnswer{false, answer_envelope(ok, result)});
  };

  json& call = message["m"];
  if (!call.is_object() || !call.contains("cmd") || !call["cmd"].is_string()) {
    reply(false, "invalid bridge message: expected {cmd, args}");
    return;
  }
  std::string cmd = std::move(call["cmd"].get_ref<std::string&>());
  json args = call.contains("args") ? std::move(call["args"]) : json::object();
  if (args.is_null()) args = json::object();

  if (cmd.starts_with("plugin:")) {
    run_plugin_call(shell_, PluginContext{product_name_}, cmd, args, reply);
    return;
  }
  if (!commands_ || !commands_(cmd, std::move(args), reply)) reply(false, command_not_found(cmd));
}

}  // namespace corvane
