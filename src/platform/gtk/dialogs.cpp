// Dialogs: message boxes (the page's, and the ones commands ask for from
// worker threads, which wait for the answer) and the file chooser.
#include <spdlog/spdlog.h>

#include <future>

#include "platform/gtk/gtk_shell_impl.h"

namespace corvane::gtk {
namespace {

using Answered = std::function<void(int response)>;

// Takes ownership of the callback made in run_message_box, so it can run for one response only.
// The dialog is destroyed after the answer has been passed on.
void on_message_box_response(GtkDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Answered> answered(static_cast<Answered*>(data));
  (*answered)(response);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// A warning or an error keeps its own icon even when it asks something; `question` decides only
// for the other kinds.
GtkMessageType message_type(DialogKind kind, bool question) {
  switch (kind) {
    case DialogKind::warning: return GTK_MESSAGE_WARNING;
    case DialogKind::error: return GTK_MESSAGE_ERROR;
    default: return question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO;
  }
}

// "*.pdf" matched without regard to case: "*.[pP][dD][fF]".
std::string any_case_pattern(const std::string& ext) {
  std::string p = "*.";
  for (unsigned char c : ext) {
    if (g_ascii_isalpha(c)) {
      p += '[';
      p += static_cast<char>(g_ascii_tolower(c));
      p += static_cast<char>(g_ascii_toupper(c));
      p += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      // Brackets make a glob character stand for itself: "a*b" becomes "*.[aA][*][bB]".
      p += '[';
      p += static_cast<char>(c);
      p += ']';
    } else {
      // Digits and the bytes of non-ASCII letters pass unchanged, so those letters still match in
      // their given case only.
      p += static_cast<char>(c);
    }
  }
  return p;
}

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const FileFilter& f : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();  // the chooser takes it
    gtk_file_filter_set_name(filter, f.name.c_str());
    for (const std::string& ext : f.extensions) {
      // A lone "*" means every file. any_case_pattern would turn it into "*.[*]", which matches
      // only names that end in ".*".
      if (ext == "*") gtk_file_filter_add_pattern(filter, "*");
      else gtk_file_filter_add_pattern(filter, any_case_pattern(ext).c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

// An existing folder is just opened. Otherwise the path is split: saving to "/tmp/a.pdf" opens
// "/tmp" and proposes "a.pdf", even though no such file exists yet. When opening, the file is
// preselected only if it exists; if it doesn't, the chooser still starts in its folder.
void apply_default_path(GtkFileChooser* chooser, const std::string& path, bool saving) {
  if (path.empty()) return;
  if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  GText dir(g_path_get_dirname(path.c_str()));
  GText base(g_path_get_basename(path.c_str()));
  if (g_file_test(dir.get(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.get());
  if (saving) gtk_file_chooser_set_current_name(chooser, base.get());
  else if (g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) gtk_file_chooser_set_filename(chooser, path.c_str());
}

using ChosenFiles = std::function<void(std::optional<std::vector<std::string>>)>;

void on_file_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Declared before the dialog's owner and so destroyed after it; both last until the callback has
  // returned.
  std::unique_ptr<ChosenFiles> done(static_cast<ChosenFiles*>(data));
  Owned<GtkNativeDialog> owned(dialog);  // made in run_file_chooser, let go here
  // Stays empty unless the user accepts, so the callback can tell a cancelled chooser from a list
  // of paths.
  std::optional<std::vector<std::string>> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    paths.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      // Each name is a separate allocation, freed here; g_slist_free below releases only the
      // list's nodes.
      GText name(static_cast<gchar*>(f->data));
      paths->push_back(name.get());
    }
    g_slist_free(files);
  }
  (*done)(std::move(paths));
}

}  // namespace

// Shows the box and returns at once; the answer arrives later through `answered`, on the main
// loop. Must run on the GTK thread, which is why the worker-facing methods below come here through
// post.
void GtkShell::Impl::run_message_box(GtkMessageType type, const std::string& title, const std::string& message,
                                     const std::vector<std::pair<std::string, int>>& buttons, int default_response,
                                     std::function<void(int)> answered) {
  // The message is passed as an argument to "%s", so a percent sign in it is shown as written and
  // not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(window ? GTK_WINDOW(window) : nullptr, GTK_DIALOG_MODAL, type,
                                             GTK_BUTTONS_NONE, "%s", message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  for (const auto& [label, id] : buttons) gtk_dialog_add_button(GTK_DIALOG(dialog), label.c_str(), id);
  // GTK_RESPONSE_NONE serves here as "no default button".
  if (default_response != GTK_RESPONSE_NONE) gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
  // The callback moves to the heap because this method returns before the answer; the response
  // handler frees it.
  g_signal_connect(dialog, "response", G_CALLBACK(on_message_box_response), new Answered(std::move(answered)));
  gtk_widget_show_all(dialog);
}

void GtkShell::Impl::run_file_chooser(const FileDialog& d, ChosenFiles done) {
  bool saving = d.mode == FileDialog::Mode::save;
  GtkFileChooserAction action = saving                                    ? GTK_FILE_CHOOSER_ACTION_SAVE
                                : d.mode == FileDialog::Mode::open_folder ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER
                                                                          : GTK_FILE_CHOOSER_ACTION_OPEN;
  // A native chooser is no widget and no parent window owns it, so the reference made here has to
  // last until on_file_chooser_response drops it.
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(d.title.c_str(), GTK_WINDOW(window), action,
                                                             saving ? "_Save" : "_Open", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_select_multiple(chooser, d.multiple);
  if (saving) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, d.filters);
  apply_default_path(chooser, d.default_path, saving);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  // Connected before the dialog is shown, so no response can be missed.
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_chooser_response), new ChosenFiles(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GtkShell::present_dialog(const PageDialog& d, std::function<void(bool)> done) {
  std::vector<std::pair<std::string, int>> buttons;
  if (d.question) buttons = {{d.cancel_label, GTK_RESPONSE_NO}, {d.ok_label, GTK_RESPONSE_YES}};
  else buttons = {{d.ok_label, GTK_RESPONSE_OK}};
  impl_->run_message_box(message_type(d.kind, d.question), d.title, d.message, buttons,
                         d.question ? GTK_RESPONSE_YES : GTK_RESPONSE_NONE,
                         [done = std::move(done)](int response) {
                           // Closing the box without a button gives another response code and so
                           // counts as not accepted.
                           done(response == GTK_RESPONSE_YES || response == GTK_RESPONSE_OK);
                         });
}

void GtkShell::choose_files(const FileDialog& dialog, ChosenFiles done) {
  impl_->run_file_chooser(dialog, std::move(done));
}

void GtkShell::show_message(const MessageDialog& d) {
  // The promise is shared because std::function needs a copyable callback and a promise can only
  // be moved. It also stays alive for the answer if this method has already returned.
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  impl_->post([self = impl_.get(), d, done] {
    self->run_message_box(message_type(d.kind, false), d.title, d.message, {{"OK", GTK_RESPONSE_OK}},
                          GTK_RESPONSE_NONE, [done](int) { done->set_value(); });
  });
  // A worker waits until the box is answered or closed. On the main thread waiting would stop the
  // loop that delivers the answer, so the call returns with the box still open.
  if (!impl_->on_main()) future.wait();
}

// A worker blocks until the answer, and every response except the yes button is false. Called on
// the main thread, it still shows the question but returns false at once, and the later answer
// reaches nobody.
bool GtkShell::ask(const QuestionDialog& d) {
  auto done = std::make_shared<std::promise<bool>>();
  auto future = done->get_future();
  impl_->post([self = impl_.get(), d, done] {
    self->run_message_box(GTK_MESSAGE_QUESTION, d.title, d.message,
                          {{d.no_label, GTK_RESPONSE_NO}, {d.yes_label, GTK_RESPONSE_YES}}, GTK_RESPONSE_NONE,
                          [done](int response) { done->set_value(response == GTK_RESPONSE_YES); });
  });
  if (impl_->on_main()) return false;  // never block the loop that must answer
  return future.get();
}

}  // namespace corvane::gtk
