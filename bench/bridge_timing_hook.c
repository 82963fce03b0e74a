/* Loaded with LD_PRELOAD into a WebKitGTK program: stamps the moment each
 * script message with reply reaches the UI process (a GLib emission hook on
 * WebKitUserContentManager's "script-message-with-reply-received", which runs
 * before any handler), with CLOCK_MONOTONIC in nanoseconds, into the file
 * named by BRIDGE_STAMPS: a shared mapping of 8-byte slots, the first holding
 * how many stamps follow. Nothing is written on the message's road but that
 * memory, so the program measured is the program as it runs.
 *
 * In a loop of sequential calls, the time between two stamps is one round
 * trip as the page sees it: the answer, the page's promise settling and the
 * next message arriving. Used by bench/bridge_bench.py. */
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#define SLOTS (1u << 20)

static volatile uint64_t* stamps;

static gboolean on_message(GSignalInvocationHint* hint, guint n, const GValue* values, gpointer data) {
  (void)hint; (void)n; (void)values; (void)data;
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  uint64_t count = stamps[0];
  if (count + 1 < SLOTS) {
    stamps[count + 1] = (uint64_t)t.tv_sec * 1000000000u + (uint64_t)t.tv_nsec;
    stamps[0] = count + 1;
  }
  return TRUE; /* stay installed */
}

__attribute__((constructor)) static void install(void) {
  const char* path = getenv("BRIDGE_STAMPS");
  if (!path) return;
  /* Only the UI process: WebKit's own processes inherit the environment. */
  unsetenv("LD_PRELOAD");
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
  if (fd < 0 || ftruncate(fd, (off_t)SLOTS * 8) != 0) return;
  void* map = mmap(NULL, (size_t)SLOTS * 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  close(fd);
  if (map == MAP_FAILED) return;
  stamps = map;
  GType type = WEBKIT_TYPE_USER_CONTENT_MANAGER;
  g_type_class_ref(type);
  guint id = g_signal_lookup("script-message-with-reply-received", type);
  if (id) g_signal_add_emission_hook(id, 0, on_message, NULL, NULL);
}
