// The shell's own plug-in calls from the page ("plugin:facility|operation"),
// admitted by the capability grant: dialogs, opening links, the first
// launch's deep links, notification permission, window dragging and the
// protected store.
#include <spdlog/spdlog.h>

#include <algorithm>

#include "base/json_text.h"
#include "platform/capabilities.h"
#include "platform/gtk/gtk_shell_impl.h"
#include "platform/gtk/secret_store.h"

namespace corvane::gtk {
namespace {

using nlohmann::json;

// A missing key, a value that is not text, or args that are no object all give the fallback. An
// empty text that is present comes back as it is, so a page can set an empty title.
std::string text_arg(const json& args, const char* key, const std::string& fallback = "") {
  if (args.is_object() && args.contains(key) && args[key].is_string()) return args[key].get<std::string>();
  return fallback;
}

// Only a JSON true counts; the text "true" or the number 1 reads as false.
bool bool_arg(const json& args, const char* key) {
  return args.is_object() && args.contains(key) && args[key].is_boolean() && args[key].get<bool>();
}

// "*.pdf" matched without regard to case: "*.[pP][dD][fF]".
std::string any_case_pattern(const std::string& ext) {
  // The extension comes without its dot. Letters become two-case brackets and digits stay, so
  // "mp3" gives "*.[mM][pP]3".
  std::string p = "*.";
  for (unsigned char c : ext) {
    if (g_ascii_isalpha(c)) {
      p += '[';
      p += static_cast<char>(g_ascii_tolower(c));
      p += static_cast<char>(g_ascii_toupper(c));
      p += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // A wildcard character in the extension is bracketed so that it matches only itself: "a?b"
      // gives "*.[aA][?][bB]".
      p += '[';
      p += static_cast<char>(c);
      p += ']';
    } else {
      p += static_cast<char>(c);
    }
  }
  return p;
}

// Malformed filters and extensions are skipped one by one, so a bad entry does not fail the
// dialog.
void add_filters(GtkFileChooser* chooser, const json& args) {
  if (!args.is_object() || !args.contains("filters") || !args["filters"].is_array()) return;
  for (const json& f : args["filters"]) {
    if (!f.is_object()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, text_arg(f, "name", "Files").c_str());
    if (f.contains("extensions") && f["extensions"].is_array()) {
      for (const json& e : f["extensions"]) {
        if (!e.is_string()) continue;
        std::string ext = e.get<std::string>();
        // A bare "*" has to match names without a dot too, which "*.[*]" from any_case_pattern
        // would not.
        if (ext == "*") gtk_file_filter_add_pattern(filter, "*");
        else gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
      }
    }
    // The chooser takes over the filter's floating reference, so nothing is freed here.
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An existing folder is simply opened. Any other path is split: "/data/out/report.pdf" opens
// "/data/out" if that is a folder, and then the name is treated by the kind of dialog.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  gchar* dir = g_path_get_dirname(path.c_str());
  gchar* base = g_path_get_basename(path.c_str());
  if (g_file_test(dir, G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir);
  // A save dialog proposes the name even if no such file exists yet; an open dialog can preselect
  // only a file that is there.
  if (saving) gtk_file_chooser_set_current_name(chooser, base);
  else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, path.c_str());
  g_free(dir);
  g_free(base);
}

// What the response handler needs once file_dialog has returned; allocated there and freed by the
// handler.
struct FileDialog {
  Reply reply;
  bool multiple = false;
};

// Shows the chooser without waiting: the function returns at once, and the reply is sent from the
// response handler when the user accepts or cancels.
void file_dialog(GtkShell::Impl& shell, const json& args, bool saving, Reply reply) {
  // Saving picks one file name, so `directory` and `multiple` are ignored for it.
  bool directory = !saving && bool_arg(args, "directory");
  bool multiple = !saving && bool_arg(args, "multiple");
  GtkFileChooserAction action = saving      ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                            : GTK_FILE_CHOOSER_ACTION_OPEN;
  std::string title = text_arg(args, "title", saving ? "Save" : directory ? "Choose a folder" : "Open");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(title.c_str(), GTK_WINDOW(shell.window), action,
                                                             saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, multiple);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (!directory) add_filters(chooser, args);
  apply_default_path(chooser, text_arg(args, "defaultPath"), saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);

  auto* state = new FileDialog{std::move(reply), multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                     // Takes ownership of the state, so it is freed when the handler ends, after
                     // the reply has run.
                     std::unique_ptr<FileDialog> st(static_cast<FileDialog*>(data));
                     // Stays null when the user cancels, so the page sees a successful call with
                     // no choice rather than an error.
                     json result = nullptr;
                     if (response == GTK_RESPONSE_ACCEPT) {
                       GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(d));
                       json paths = json::array();
                       for (GSList* f = files; f; f = f->next) {
                         // The JSON array copies the text, which is why the name can be freed on
                         // the next line. The caller owns both the names and the list.
                         paths.push_back(static_cast<char*>(f->data));
                         g_free(f->data);
                       }
                       g_slist_free(files);
                       // The shape follows the request, not the number chosen: with `multiple`,
                       // one file still gives ["/a/b.pdf"]; without it, the plain text "/a/b.pdf".
                       if (st->multiple) result = paths;
                       else if (!paths.empty()) result = paths[0];
                     }
                     st->reply(true, dump_json(result));
                     // A native chooser is a plain object and not a widget, so the reference from
                     // its creation must be dropped here.
                     g_object_unref(d);
                   }),
                   state);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

struct MessageAnswer {
  Reply reply;
  bool question;
};

// Works like file_dialog: the box is shown, the function returns, and the response handler answers
// later. A question answers true or false, a plain message null.
void message_dialog(GtkShell::Impl& shell, const json& args, bool question, Reply reply) {
  std::string kind = text_arg(args, "kind", "info");
  // The page's warning or error kind wins over the question icon; it changes only the icon, not
  // the buttons or the answer.
  GtkMessageType type = kind == "warning" ? GTK_MESSAGE_WARNING
                        : kind == "error" ? GTK_MESSAGE_ERROR
                        : question        ? GTK_MESSAGE_QUESTION
                                          : GTK_MESSAGE_INFO;
  std::string title = text_arg(args, "title", shell.config.product_name);
  std::string message = text_arg(args, "message");
  // The message is passed as an argument to "%s", so a percent sign in the page's text is not read
  // as a format.
  GtkWidget* dialog = gtk_message_dialog_new(GTK_WINDOW(shell.window), GTK_DIALOG_MODAL, type, GTK_BUTTONS_NONE,
                                             "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  if (question) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "cancelLabel", "No").c_str(), GTK_RESPONSE_NO);
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "okLabel", "Yes").c_str(), GTK_RESPONSE_YES);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  } else {
    gtk_dialog_add_button(GTK_DIALOG(dialog), text_arg(args, "okLabel", "OK").c_str(), GTK_RESPONSE_OK);
  }
  auto* st = new MessageAnswer{std::move(reply), question};
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog* d, gint response, gpointer data) {
                     std::unique_ptr<MessageAnswer> s(static_cast<MessageAnswer*>(data));
                     // Closing the box without a button gives another response than YES, so it
                     // counts as false.
                     if (s->question) s->reply(true, response == GTK_RESPONSE_YES ? "true" : "false");
                     else s->reply(true, "null");
                     gtk_widget_destroy(GTK_WIDGET(d));
                   }),
                   st);
  gtk_widget_show_all(dialog);
}

// Each operation needs a text `key`, which is checked before the store is touched.
void store_call(GtkShell::Impl& shell, const std::string& op, const json& args, Reply reply) {
  if (!args.is_object() || !args.contains("key") || !args["key"].is_string()) {
    reply(false, "plugin:store|" + op + ": missing text argument `key`");
    return;
  }
  std::string key = args["key"].get<std::string>();
  // Holds its own copy of the reply, since the store may answer after this function has returned.
  // A key without a value is a success with null, not an error.
  auto done = [reply](Outcome<std::optional<std::string>> value) {
    if (!value) reply(false, value.error());
    else reply(true, *value ? dump_json(json(**value)) : "null");
  };
  if (op == "get") {
    shell.store->get(key, done);
  } else if (op == "set") {
    // An empty text is a valid value; only a missing or non-text one is refused.
    if (!args.contains("value") || !args["value"].is_string()) {
      reply(false, "plugin:store|set: missing text argument `value`");
      return;
    }
    shell.store->set(key, args["value"].get<std::string>(), done);
  } else {
    // Whatever is neither get nor set removes the key, so a newly admitted store operation needs
    // its own branch above.
    shell.store->remove(key, done);
  }
}

}  // namespace

// Parses the command, checks the grant, then tries the facility and operation pairs in turn.
// `reply` takes JSON text, or an error text when its first argument is false. Dialog and store
// calls may reply after this returns.
void GtkShell::Impl::plugin_call(const std::string& cmd, const json& args, Reply reply) {
  auto call = parse_plugin_call(cmd);
  // This check must stay ahead of all the branches, because they do not look at the grant again.
  if (!call || !capability_admits(*call)) {
    spdlog::warn("Refused plug-in call {}", cmd);
    reply(false, plugin_refused_text(cmd));
    return;
  }
  const std::string& f = call->facility;
  const std::string& op = call->operation;
  // Only acknowledged; nothing is registered here.
  if (f == "event" && (op == "listen" || op == "unlisten")) return reply(true, "null");
  if (f == "dialog" && (op == "open" || op == "save")) return file_dialog(*this, args, op == "save", reply);
  // A plain message that brings both button labels is treated as a question, so its answer is true
  // or false instead of null.
  if (f == "dialog" && (op == "message" || op == "ask"))
    return message_dialog(*this, args, op == "ask" || args.contains("okLabel") && args.contains("cancelLabel"),
                          reply);
  if (f == "shell" && op == "open") {
    std::string url = text_arg(args, "path");
    if (Status opened = launch_url(url); !opened.ok()) return reply(false, opened.error());
    return reply(true, "null");
  }
  if (f == "deep-link" && op == "get_current") {
    // The links are copied into the reply's text under the mutex that guards them. No links gives
    // null, not an empty array.
    std::lock_guard l(links_mutex);
    return reply(true, first_deep_links.empty() ? "null" : dump_json(json(first_deep_links)));
  }
  if (f == "notification" && op == "is_permission_granted") return reply(true, "true");
  // The inner quotes belong to the answer, which has to be a JSON string.
  if (f == "notification" && op == "request_permission") return reply(true, "\"granted\"");
  if (f == "window" && op == "start_dragging") {
    // GTK needs the button, root position and time of the press that began the drag. With no press
    // recorded nothing moves, and the page still gets null.
    if (window && last_press)
      gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(last_press->button), last_press->x_root,
                                 last_press->y_root, last_press->time);
    return reply(true, "null");
  }
  // Without a store the call falls through to the "not supported" answer below.
  if (f == "store" && store) return store_call(*this, op, args, reply);
  reply(false, plugin_not_supported_text(cmd));
}

}  // namespace corvane::gtk
