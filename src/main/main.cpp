// Corvane Desktop: start-up. The log, the shell with its facilities (the
// single-instance guard first), the application state, the callbacks, the
// configuration (built on its own thread), then the event loop.
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/app_config.h"
#include "app/logging.h"
#include "platform/gtk/gtk_shell.h"
#include "shell/close_to_tray.h"
#include "shell/command_table.h"
#include "shell/dispatcher.h"
#include "shell/second_instance.h"
#include "shell/setup_app.h"
#include "shell/watched_folders.h"

using namespace corvane;

namespace {

struct BuiltConfig {
  AppConfig config;
  std::shared_ptr<const gtk::AssetIndex> assets;
  std::string error;
};

void* build_config(void* out) {
  auto* built = static_cast<BuiltConfig*>(out);
  try {
    built->assets = std::make_shared<const gtk::AssetIndex>(gtk::embedded_assets());
    std::string page = "/" + built->config.window.page;
    if (!built->assets->contains(page)) built->error = "the embedded assets have no " + page;
  } catch (const std::exception& e) {
    built->error = e.what();
  }
  return nullptr;
}

// The configuration is built on a thread of its own with an 8 MiB stack.
BuiltConfig build_config_on_own_thread() {
  BuiltConfig built;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8u * 1024 * 1024);
  pthread_t thread;
  if (pthread_create(&thread, &attr, build_config, &built) != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
    std::exit(1);
  }
  pthread_attr_destroy(&attr);
  pthread_join(thread, nullptr);
  return built;
}

bool has_flag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], flag) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // A write past the user's file-size limit then fails (EFBIG) as one on a
  // full disk does, and the command reports it, instead of the program ending.
  std::signal(SIGXFSZ, SIG_IGN);
  init_logging();
  spdlog::info("Corvane Desktop starting...");

  const AppConfig defaults;
  gtk::ShellOptions options;
  options.identifier = defaults.identifier;
  // For whole-program tests: lets a WebDriver session drive the window.
  options.automation = has_flag(argc, argv, "--automation");
  gtk::GtkShell shell(options);
  for (const char* facility : {"single-instance", "deep-link", "shell", "dialog", "fs", "notification",
                               "global-shortcut", "clipboard-manager", "os", "process", "updater"})
    shell.register_facility(facility);
  if (shell.another_instance_runs()) return shell.forward(argc, argv);

  AppState state;
  state.watched_folders.set(load_watched_folders());
  // Never destroyed: background work still running at exit is abandoned.
  auto* runtime = new Runtime(8);
  auto* app = new App{state, shell, *runtime};
  auto* dispatcher = new Dispatcher(*app, all_commands());

  shell.set_handlers(gtk::ShellHandlers{
      .command = [dispatcher](const std::string& name, json args, Reply reply) {
        return dispatcher->dispatch(Call{name, std::move(args)}, reply);
      },
      .setup = [app](const std::vector<std::string>& argv) { setup_app(*app, argv); },
      .close_requested =
          [app](const std::string& label) {
            WindowEvent event{WindowEventKind::close_requested};
            handle_window_event(*app, label, event);
            return event.prevent_close;
          },
      .second_instance = [app](const std::vector<std::string>& argv,
                               const std::string& cwd) { handle_second_instance(*app, argv, cwd); },
  });

  BuiltConfig built = build_config_on_own_thread();
  if (!built.error.empty()) {
    std::fprintf(stderr, "The generated configuration failed during creation: %s\n", built.error.c_str());
    return 1;
  }
  shell.configure(std::move(built.config), std::move(built.assets));

  int code = shell.run(argc, argv);
  spdlog::default_logger()->flush();
  if (shell.restart_requested()) shell.exec_restart(argc, argv);
  std::fflush(nullptr);
  _exit(code);
}
