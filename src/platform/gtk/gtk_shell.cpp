// The GTK shell: the application object (single instance over D-Bus), the
// main window and the Shell methods that act on them.
#include <spdlog/spdlog.h>
#include <fcntl.h>
#include <unistd.h>

#include <dirent.h>
#include <sys/types.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/gpu_probe.h"
#include "platform/gtk/gtk_shell_impl.h"
#include "platform/gtk/secret_store.h"
#include "platform/program_path.h"
#include "platform/user_dirs.h"

namespace corvane::gtk {

std::string gerror_text(GError* error) {
  GErrorHandle owned(error);
  return error_text(error);
}

GtkShell::Impl::Impl(GtkShell& s, ShellOptions o) : shell(s), options(std::move(o)) {}

GtkShell::Impl::~Impl() = default;

namespace {

using Task = std::function<void()>;

gboolean run_task(gpointer task) {
  (*static_cast<Task*>(task))();
  return G_SOURCE_REMOVE;
}

void free_task(gpointer task) { delete static_cast<Task*>(task); }

gboolean flush_events_when_idle(gpointer impl) {
  static_cast<GtkShell::Impl*>(impl)->flush_events();
  return G_SOURCE_REMOVE;
}

}  // namespace

void GtkShell::Impl::post(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_task, new Task(std::move(fn)), free_task);
}

namespace {

// The state letter and parent of a process from /proc/<pid>/stat, and its name.
struct ProcStat {
  char state = 0;
  pid_t parent = 0;
  std::string name;
};

// The whole of a small file, or nothing. Plain reads: a process that ends
// while its /proc entry is read makes the read fail with ESRCH, which a
// stream would throw from.
std::optional<std::string> read_small_file(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::optional<ProcStat> proc_stat(pid_t pid) {
  auto read = read_small_file("/proc/" + std::to_string(pid) + "/stat");
  if (!read) return std::nullopt;
  const std::string& text = *read;
  // "pid (name) state ppid ...": the name may hold spaces and parentheses.
  auto open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return std::nullopt;
  ProcStat st;
  st.name = text.substr(open + 1, close - open - 1);
  std::istringstream rest(text.substr(close + 1));
  rest >> st.state >> st.parent;
  if (!rest) return std::nullopt;
  return st;
}

// This process's children whose name starts with `prefix`.
std::vector<pid_t> children_named(const std::string& prefix) {
  std::vector<pid_t> found;
  DIR* dir = opendir("/proc");
  if (!dir) return found;
  const pid_t self = getpid();
  while (dirent* entry = readdir(dir)) {
    char* end = nullptr;
    long pid = std::strtol(entry->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    auto st = proc_stat(static_cast<pid_t>(pid));
    if (st && st->parent == self && st->name.rfind(prefix, 0) == 0) found.push_back(static_cast<pid_t>(pid));
  }
  closedir(dir);
  return found;
}

// Still running as our child: not gone, not a zombie, not handed to another parent.
bool still_running(pid_t pid) {
  auto st = proc_stat(pid);
  return st && st->state != 'Z' && st->state != 'X' && st->parent == getpid();
}

std::vector<std::string> arguments_of(GApplicationCommandLine* cmdline) {
  int argc = 0;
  GTexts argv(g_application_command_line_get_arguments(cmdline, &argc));
  std::vector<std::string> out;
  for (int i = 0; i < argc; ++i) out.emplace_back(argv.get()[i] ? argv.get()[i] : "");
  return out;
}

bool is_deep_link(const std::string& arg, const std::vector<std::string>& schemes) {
  for (const std::string& s : schemes) {
    if (arg.size() > s.size() + 3 && g_ascii_strncasecmp(arg.c_str(), s.c_str(), s.size()) == 0 &&
        arg.compare(s.size(), 3, "://") == 0)
      return true;
  }
  return false;
}

// The first launch starts the program; a later one hands its arguments over
// here and then ends with 0.
int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  if (!self->started) {
    self->activate_first(cmdline);
    return 0;
  }
  std::vector<std::string> argv = arguments_of(cmdline);
  const char* cwd = g_application_command_line_get_cwd(cmdline);
  if (self->handlers.second_instance) self->handlers.second_instance(argv, cwd ? cwd : "");
  return 0;
}

// True cancels the close (the window is hidden instead).
gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkShell::Impl*>(data);
  if (!self->handlers.close_requested) return FALSE;
  return self->handlers.close_requested(self->config.window.label) ? TRUE : FALSE;
}

}  // namespace

void GtkShell::Impl::activate_first(GApplicationCommandLine* cmdline) {
  started = true;
  first_argv = arguments_of(cmdline);
  {
    std::lock_guard l(links_mutex);
    for (const std::string& a : first_argv)
      if (is_deep_link(a, config.deep_link_schemes)) first_deep_links.push_back(a);
  }
  store = std::make_unique<SecretStore>(options.identifier);
  // The window is hidden, never destroyed, while the program runs; the
  // hold keeps the application alive with no window visible.
  g_application_hold(G_APPLICATION(app.get()));
  build_window();
  if (handlers.setup) handlers.setup(first_argv);
}

void GtkShell::Impl::build_window() {
  const WindowConfig& w = config.window;
  window = gtk_application_window_new(app.get());
  gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window), w.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window), w.decorations);
  gtk_window_set_deletable(GTK_WINDOW(window), w.closable);
  if (w.centered) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_icon_name(GTK_WINDOW(window), options.identifier.c_str());

  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);

  build_web_view();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  if (w.visible) {
    gtk_widget_show_all(window);
    if (w.focused) gtk_window_present(GTK_WINDOW(window));
  }
}

// WebKit's network process keeps the page's local-storage writes in an open
// database transaction for a moment before committing them. It commits when
// its connection to this process closes and then ends, but when that close
// is this process ending, the program has ended before the writes are on
// disk (and a relaunch at once can read the older contents). So the web view
// and its context are released here, which closes the connection while we
// still run, and the quit waits, bounded, for the network process to end.
void GtkShell::Impl::close_web_view() {
  constexpr auto kStorageWait = std::chrono::seconds(2);
  std::vector<pid_t> network = children_named("WebKitNetworkPr");
  if (window) gtk_widget_destroy(window);
  window = nullptr;
  view = nullptr;
  content.reset();
  context.reset();
  const auto start = std::chrono::steady_clock::now();
  auto running = [&] {
    for (pid_t pid : network)
      if (still_running(pid)) return true;
    return false;
  };
  while (running()) {
    if (std::chrono::steady_clock::now() - start > kStorageWait) {
      spdlog::warn("The web view's network process did not end in time; quitting without it");
      return;
    }
    // WebKit closes its connections from the main loop.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  spdlog::debug("Web view closed; its network process ended after {} ms", waited.count());
}

std::string GtkShell::Impl::data_dir() const {
  auto base = user_data_dir();
  if (!base || base->empty()) return {};
  return *base + "/" + options.identifier;
}

// ---- GtkShell ------------------------------------------------------------------

GtkShell::GtkShell(ShellOptions options) : impl_(std::make_unique<Impl>(*this, std::move(options))) {
  // Before GTK opens the display, and while no other thread runs.
  impl_->gpu = gpu_render_node_present();
  impl_->without_gl = ShellWithoutGl::begin(impl_->gpu);
  if (impl_->without_gl.active()) spdlog::info("No GPU render node: the shell opens no GL display of its own");
  impl_->app = adopt(gtk_application_new(impl_->options.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE));
  g_signal_connect(impl_->app.get(), "command-line", G_CALLBACK(on_command_line), impl_.get());
}

GtkShell::~GtkShell() = default;

void GtkShell::register_facility(const std::string& name) {
  impl_->facilities.push_back(name);
  spdlog::debug("Shell facility registered: {}", name);
}

bool GtkShell::another_instance_runs() {
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl_->app.get()), nullptr, &error)) {
    // No session bus: run on our own, without the guard.
    spdlog::warn("Single-instance guard unavailable: {}", gerror_text(error));
    return false;
  }
  return g_application_get_is_remote(G_APPLICATION(impl_->app.get()));
}

int GtkShell::forward(int argc, char** argv) {
  return g_application_run(G_APPLICATION(impl_->app.get()), argc, argv);
}

void GtkShell::set_handlers(ShellHandlers handlers) { impl_->handlers = std::move(handlers); }

void GtkShell::configure(AppConfig config, std::shared_ptr<const AssetIndex> assets) {
  impl_->config = std::move(config);
  impl_->assets = std::move(assets);
}

int GtkShell::run(int argc, char** argv) {
  int status = g_application_run(G_APPLICATION(impl_->app.get()), argc, argv);
  impl_->shutting_down = true;
  impl_->close_web_view();
  return status != 0 ? status : impl_->exit_code;
}

bool GtkShell::restart_requested() const { return impl_->restart; }

void GtkShell::exec_restart(int argc, char** argv) {
  // Leave the bus first so the new process becomes the running instance.
  if (GDBusConnection* bus = g_application_get_dbus_connection(G_APPLICATION(impl_->app.get())))
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
  std::vector<char*> args(argv, argv + argc);
  args.push_back(nullptr);
  // The installed path, not /proc/self/exe: after an update has been renamed
  // over the program, /proc/self/exe still names the old, deleted file.
  auto program = running_program_path();
  execv(program ? program->c_str() : "/proc/self/exe", args.data());
  spdlog::error("Restart failed: {}", std::strerror(errno));
}

Status GtkShell::emit(std::string_view event, std::string payload_json) {
  if (impl_->shutting_down) return fail("the window is gone");
  // Always through the loop, so events from every thread keep one order.
  if (impl_->events.push(event, payload_json))
    g_idle_add_full(G_PRIORITY_DEFAULT, flush_events_when_idle, impl_.get(), nullptr);
  return Status::done();
}

std::uint64_t GtkShell::page_generation() const { return impl_->events.loads(); }

void GtkShell::show_main_window() {
  impl_->post([self = impl_.get()] {
    if (self->window) gtk_widget_show(self->window);
  });
}

void GtkShell::hide_main_window() {
  impl_->post([self = impl_.get()] {
    if (self->window) gtk_widget_hide(self->window);
  });
}

void GtkShell::focus_main_window() {
  impl_->post([self = impl_.get()] {
    if (!self->window) return;
    gtk_window_present(GTK_WINDOW(self->window));
    if (self->view) gtk_widget_grab_focus(GTK_WIDGET(self->view));
  });
}

void GtkShell::unminimize_main_window() {
  impl_->post([self = impl_.get()] {
    if (self->window) gtk_window_deiconify(GTK_WINDOW(self->window));
  });
}

Status GtkShell::set_up_tray(TraySpec spec) {
  return impl_->call([&] { return impl_->build_tray(std::move(spec)); });
}

Status GtkShell::register_shortcut(const std::string& accelerator, std::function<void(bool)> handler) {
  return impl_->call([&] { return impl_->bind_shortcut(accelerator, std::move(handler)); });
}

Status GtkShell::notify(const std::string& title, const std::string& body) {
  return impl_->call([&] { return impl_->show_notification(title, body); });
}

Status GtkShell::open_url(const std::string& url) {
  return impl_->call([&] { return impl_->launch_url(url); });
}

Status GtkShell::open_path(const std::string& path) {
  return impl_->call([&] { return impl_->launch_path(path); });
}

Status GtkShell::reveal_path(const std::string& path) {
  return impl_->call([&] { return impl_->reveal(path); });
}

std::optional<std::string> GtkShell::app_data_dir() {
  std::string dir = impl_->data_dir();
  if (dir.empty()) return std::nullopt;
  return dir;
}

std::vector<std::string> GtkShell::current_deep_links() {
  std::lock_guard l(impl_->links_mutex);
  return impl_->first_deep_links;
}

void GtkShell::exit(int code) {
  impl_->post([self = impl_.get(), code] {
    self->exit_code = code;
    g_application_quit(G_APPLICATION(self->app.get()));
  });
}

void GtkShell::restart() {
  impl_->post([self = impl_.get()] {
    self->restart = true;
    g_application_quit(G_APPLICATION(self->app.get()));
  });
}

void GtkShell::start_window_drag() {
  impl_->post([self = impl_.get()] {
    if (!self->window || !self->last_press) return;
    const Impl::Press& p = *self->last_press;
    gtk_window_begin_move_drag(GTK_WINDOW(self->window), static_cast<gint>(p.button), p.x_root, p.y_root, p.time);
  });
}

void GtkShell::store_get(const std::string& key, std::function<void(Outcome<std::optional<std::string>>)> done) {
  if (!impl_->store) return done(fail("the protected store is not open yet"));
  impl_->store->get(key, std::move(done));
}

namespace {
// The store answers every operation with a value; writing ones have none.
SecretStore::Done status_only(std::function<void(Status)> done) {
  return [done = std::move(done)](Outcome<std::optional<std::string>> r) {
    done(r ? Status::done() : Status(r.failure()));
  };
}
}  // namespace

void GtkShell::store_set(const std::string& key, const std::string& value, std::function<void(Status)> done) {
  if (!impl_->store) return done(fail("the protected store is not open yet"));
  impl_->store->set(key, value, status_only(std::move(done)));
}

void GtkShell::store_delete(const std::string& key, std::function<void(Status)> done) {
  if (!impl_->store) return done(fail("the protected store is not open yet"));
  impl_->store->remove(key, status_only(std::move(done)));
}

}  // namespace corvane::gtk
