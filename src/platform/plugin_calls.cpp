/*
 * Carries out the page's plug-in calls by turning their JSON arguments into Shell calls and the
 * results into replies. run_plugin_call() parses the command, checks it against the capabilities
 * and only then picks a branch by facility and operation. A successful reply carries JSON text, so
 * even "nothing" is sent as null, while a failed one carries a plain error message. Dialogs and
 * store calls pass the reply on to a callback; the other branches answer before returning.
 */
#include "platform/plugin_calls.h"

#include <spdlog/spdlog.h>

#include "base/json_text.h"
#include "platform/capabilities.h"

namespace corvane {
namespace {

using nlohmann::json;

// A missing key and a value of another type both give the fallback. contains() has to come before
// args[key], because indexing a const json object with an absent key is undefined behaviour.
std::string text_arg(const json& args, const char* key, const std::string& fallback = "") {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

// Only a JSON true counts; 1 and "true" are read as false.
bool bool_arg(const json& args, const char* key) {
  return args.is_object() && args.contains(key) && args[key].is_boolean() && args[key].get<bool>();
}

std::vector<FileFilter> filters_arg(const json& args) {
  std::vector<FileFilter> filters;
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return filters;
  for (const json& f : args["filters"]) {
    if (!f.is_object()) continue;
    // An unnamed filter is called "Files", and one without usable extensions is still kept with an
    // empty list.
    FileFilter filter{text_arg(f, "name", "Files"), {}};
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const json& e : f["extensions"])
        if (e.is_string()) filter.extensions.push_back(e.get<std::string>());
    }
    filters.push_back(std::move(filter));
  }
  return filters;
}

// dialog|open and dialog|save: null when cancelled, else the path, or every
// path of a multiple choice.
void file_dialog(Shell& shell, const json& args, bool saving, Reply reply) {
  FileDialog dialog;
  // Saving overrides both "directory" and "multiple", so a save dialog yields at most one path to
  // the page.
  bool directory = !saving && bool_arg(args, "directory");
  dialog.mode = saving ? FileDialog::Mode::save : directory ? FileDialog::Mode::open_folder : FileDialog::Mode::open;
  dialog.multiple = !saving && bool_arg(args, "multiple");
  dialog.title = text_arg(args, "title", saving ? "Save" : directory ? "Choose a folder" : "Open");
  if (!directory) dialog.filters = filters_arg(args);
  dialog.default_path = text_arg(args, "defaultPath");
  // Copied out so that the callback doesn't refer to the local dialog.
  bool multiple = dialog.multiple;
  shell.choose_files(dialog, [reply, multiple](std::optional<std::vector<std::string>> paths) {
    json result = nullptr;
    // A multiple choice is an array even for one path: ["/a"], where a single choice gives "/a".
    // An empty list gives [] for a multiple choice and null for a single one.
    if (paths && multiple) result = *paths;
    else if (paths && !paths->empty()) result = paths->front();
    reply(true, dump_json(result));
  });
}

// dialog|message and dialog|ask: a question answers true or false, a
// message null.
void message_dialog(Shell& shell, const PluginContext& context, const json& args, bool question, Reply reply) {
  PageDialog dialog;
  std::string kind = text_arg(args, "kind", "info");
  // An unknown kind is shown as info.
  dialog.kind = kind == "warning" ? DialogKind::warning : kind == "error" ? DialogKind::error : DialogKind::info;
  dialog.question = question;
  dialog.title = text_arg(args, "title", context.product_name);
  dialog.message = text_arg(args, "message");
  dialog.ok_label = text_arg(args, "okLabel", question ? "Yes" : "OK");
  dialog.cancel_label = text_arg(args, "cancelLabel", "No");
  shell.present_dialog(dialog, [reply, question](bool accepted) {
    if (question) reply(true, accepted ? "true" : "false");
    else reply(true, "null");
  });
}

void store_call(Shell& shell, const std::string& op, const json& args, Reply reply) {
  // The key is checked here for every store operation, before the shell is touched.
  if (!args.is_object() || !args.contains("key") || !args["key"].is_string()) {
    reply(false, "plugin:store|" + op + ": missing text argument `key`");
    return;
  }
  std::string key = args["key"].get<std::string>();
  // Shared by set and delete, which have no result beyond success or an error.
  auto written = [reply](Status s) {
    if (s.ok()) reply(true, "null");
    else reply(false, s.error());
  };
  if (op == "get") {
    shell.store_get(key, [reply](Outcome<std::optional<std::string>> value) {
      // There are three outcomes: a failed read is an error, an absent key is null, and a found
      // value is a JSON string. Stored text 7 therefore reaches the page as "7", not as a number.
      if (!value) reply(false, value.error());
      else reply(true, *value ? dump_json(json(**value)) : "null");
    });
  } else if (op == "set") {
    // Only text can be stored, so the page must turn other values into text first. An empty string
    // is accepted.
    if (!args.contains("value") || !args["value"].is_string()) {
      reply(false, "plugin:store|set: missing text argument `value`");
      return;
    }
    shell.store_set(key, args["value"].get<std::string>(), written);
  } else {
    // Every operation but get and set ends here as a delete, so a new store operation needs its
    // own branch above.
    shell.store_delete(key, written);
  }
}

}  // namespace

void run_plugin_call(Shell& shell, const PluginContext& context, const std::string& cmd, const json& args,
                     Reply reply) {
  auto call = parse_plugin_call(cmd);
  // The parse result is tested first because *call may only be read when there is one.
  if (!call || !capability_admits(*call)) {
    spdlog::warn("Refused plug-in call {}", cmd);
    reply(false, plugin_refused_text(cmd));
    return;
  }
  const std::string& f = call->facility;
  const std::string& op = call->operation;
  // Nothing is registered natively: events reach the page through its own emit function, whether
  // or not it called listen.
  if (f == "event" && (op == "listen" || op == "unlisten")) return reply(true, "null");
  if (f == "dialog" && (op == "open" || op == "save")) return file_dialog(shell, args, op == "save", reply);
  if (f == "dialog" && (op == "message" || op == "ask")) {
    // A message that brings both labels offers a choice, so it is answered like ask. With okLabel
    // alone it stays a message and answers null.
    bool question = op == "ask" || (args.contains("okLabel") && args.contains("cancelLabel"));
    return message_dialog(shell, context, args, question, reply);
  }
  if (f == "shell" && op == "open") {
    if (Status opened = shell.open_url(text_arg(args, "path")); !opened.ok()) return reply(false, opened.error());
    return reply(true, "null");
  }
  if (f == "deep-link" && op == "get_current") {
    std::vector<std::string> links = shell.current_deep_links();
    // No links gives null rather than [], while a single link still comes as an array.
    return reply(true, links.empty() ? "null" : dump_json(json(links)));
  }
  if (f == "notification" && op == "is_permission_granted") return reply(true, "true");
  // The inner quotes are part of the reply, which must be a JSON string.
  if (f == "notification" && op == "request_permission") return reply(true, "\"granted\"");
  if (f == "window" && op == "start_dragging") {
    shell.start_window_drag();
    return reply(true, "null");
  }
  if (f == "store") return store_call(shell, op, args, reply);
  // Reached by calls the capabilities admit but no branch above handles, so their error text
  // differs from a refusal.
  reply(false, plugin_not_supported_text(cmd));
}

}  // namespace corvane
