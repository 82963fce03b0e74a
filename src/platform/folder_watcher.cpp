/*
 * Turns inotify events into FolderEvents on a background thread while callers add and remove
 * watched roots from theirs. `watch` and `unwatch` edit two tables that mirror each other: a root
 * lists its watch descriptors, and a watch lists the roots that own it. The thread waits in `run`,
 * translates a batch of events through `handle` with the mutex held, then calls the handler with
 * the mutex released. `handle` also edits the tables, so that recursive roots keep up with folders
 * that appear, leave or vanish. An eventfd wakes the thread when it has to stop.
 */
#include "platform/folder_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/glib_handles.h"

namespace corvane {
namespace {

// IN_CLOSE_WRITE reports a file once its writer closes it, not at every write. The overflow,
// IN_IGNORED and IN_ISDIR bits tested in `handle` are set by the kernel without being asked for
// here.
constexpr std::uint32_t kMask =
    IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;

std::string join(const std::string& dir, std::string_view name) {
  if (!dir.empty() && dir.back() == '/') return dir + std::string(name);
  return dir + "/" + std::string(name);
}

// True for `top` itself and for what lies below it. The separator test keeps siblings out: with
// top "/a/b", "/a/b/c" matches and "/a/bc" does not. `top` must not be empty, since its last
// character is read.
bool under(const std::string& path, const std::string& top) {
  return path == top || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                         (top.back() == '/' || path[top.size()] == '/'));
}

}  // namespace

struct FolderWatcher::Impl {
  // One watched root: the path given to watch() and every inotify watch it holds.
  struct Root {
    bool recursive = false;
    // Descriptor of the root's own folder, or -1 once the kernel has dropped that watch.
    // `drop_below` spares this one.
    int top_wd = -1;
    std::set<int> wds;
  };
  // One inotify watch; roots that overlap share it.
  struct Watch {
    // Spelling used by the first owner; event paths are built from it, for later owners too.
    std::string path;
    std::set<std::string> owners;
  };

  int fd = -1;
  int wake = -1;
  Handler handler;
  // Set by the destroying thread and read by the watcher's thread, hence atomic.
  std::atomic<bool> stopping{false};
  bool orphaned = false;  // dropped from its own callback: the thread frees it
  std::thread thread;

  std::mutex m;  // guards roots and watches
  std::map<std::string, Root> roots;
  std::map<int, Watch> watches;

  ~Impl() {
    if (fd >= 0) close(fd);
    if (wake >= 0) close(wake);
  }

  // ---- under m ----

  int own(const std::string& root, const std::string& dir) {
    int wd = inotify_add_watch(fd, dir.c_str(), kMask);
    if (wd < 0) return -errno;
    Watch& w = watches[wd];
    if (w.owners.empty()) w.path = dir;
    w.owners.insert(root);
    roots[root].wds.insert(wd);
    return wd;
  }

  // Undoes `own` for one root. The kernel watch goes only with its last owner, so overlapping
  // roots don't cut each other off. The IN_IGNORED that follows a removal finds no entry in
  // `watches` and is skipped by `handle`.
  void release(const std::string& root, int wd) {
    if (auto r = roots.find(root); r != roots.end()) r->second.wds.erase(wd);
    auto w = watches.find(wd);
    if (w == watches.end()) return;
    w->second.owners.erase(root);
    if (w->second.owners.empty()) {
      inotify_rm_watch(fd, wd);
      watches.erase(w);
    }
  }

  // Watches every folder below `dir` for `root`. With `found`, also lists the
  // other entries met on the way (files created before their folder's watch).
  // Folders that vanish or cannot be read are skipped; an error that would
  // leave the tree half watched (the watch limit) is returned.
  Status add_below(const std::string& root, const std::string& dir, std::vector<std::string>* found) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::error_code sec;
      // symlink_status doesn't follow links, so a link to a folder is listed as an ordinary entry
      // and not watched.
      auto status = it->symlink_status(sec);
      if (sec) continue;
      std::string path = it->path().string();
      if (fs::is_directory(status)) {
        int wd = own(root, path);
        if (wd == -ENOSPC || wd == -ENOMEM) return fail(std::strerror(-wd));
      } else if (found) {
        found->push_back(path);
      }
    }
    return Status::done();
  }

  // A folder moved out of the tree: the watches below it now watch some other
  // place, so every root lets go of them (a root's own folder stays).
  void drop_below(const std::string& path) {
    // Collected first, because `release` erases from the very map and owner sets being walked.
    std::vector<std::pair<std::string, int>> gone;
    for (const auto& [wd, w] : watches) {
      if (!under(w.path, path)) continue;
      for (const auto& owner : w.owners) {
        auto r = roots.find(owner);
        if (r == roots.end() || r->second.top_wd != wd) gone.emplace_back(owner, wd);
      }
    }
    for (const auto& [owner, wd] : gone) release(owner, wd);
  }

  // The kernel dropped a watch (its folder was removed).
  void forget(int wd) {
    auto w = watches.find(wd);
    if (w == watches.end()) return;
    for (const auto& owner : w->second.owners) {
      Root& r = roots[owner];
      r.wds.erase(wd);
      if (r.top_wd == wd) r.top_wd = -1;
    }
    watches.erase(w);
  }

  // ---- the watcher's thread ----

  void deliver(std::vector<Outcome<FolderEvent>>& out) {
    for (const auto& o : out) {
      if (stopping) return;
      handler(o);
    }
    out.clear();
  }

  void run() {
    // Events are read in place as structs, so the buffer needs their alignment.
    alignas(struct inotify_event) char buf[64 * 1024];
    std::vector<Outcome<FolderEvent>> out;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    while (!stopping) {
      if (poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        out.emplace_back(fail(std::string("poll failed: ") + std::strerror(errno)));
        deliver(out);
        return;
      }
      // Any activity on the eventfd means stop; pending file events are left unread.
      if (fds[1].revents || stopping) return;
      ssize_t n = read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EAGAIN || errno == EINTR) continue;
        out.emplace_back(fail(std::string("reading events failed: ") + std::strerror(errno)));
        deliver(out);
        return;
      }
      {
        std::lock_guard lock(m);
        for (ssize_t at = 0; at < n;) {
          auto* ev = reinterpret_cast<const struct inotify_event*>(buf + at);
          // `len` counts the name with its NUL padding: a 16-byte header with a len of 16 moves
          // `at` by 32.
          at += static_cast<ssize_t>(sizeof(struct inotify_event) + ev->len);
          handle(*ev, out);
        }
      }
      deliver(out);
    }
  }

  void handle(const struct inotify_event& ev, std::vector<Outcome<FolderEvent>>& out) {
    // Tested before the lookup because an overflow event carries wd -1 and belongs to no watch.
    if (ev.mask & IN_Q_OVERFLOW) {
      out.emplace_back(fail("the event queue overflowed; some changes were missed"));
      return;
    }
    auto w = watches.find(ev.wd);
    if (w == watches.end()) return;
    if (ev.mask & IN_IGNORED) {
      forget(ev.wd);
      return;
    }
    // Events about the watched folder itself have no name, so they report the folder's own path.
    std::string path = ev.len ? join(w->second.path, std::string_view(ev.name)) : w->second.path;

    // Stays empty for IN_MOVE_SELF, which therefore produces no event.
    std::optional<FolderEventKind> kind;
    if (ev.mask & IN_CREATE) kind = FolderEventKind::create;
    else if (ev.mask & IN_MOVED_TO) kind = FolderEventKind::rename_to;
    else if (ev.mask & IN_MOVED_FROM) kind = FolderEventKind::rename_from;
    else if (ev.mask & IN_CLOSE_WRITE) kind = FolderEventKind::modify;
    else if (ev.mask & (IN_DELETE | IN_DELETE_SELF)) kind = FolderEventKind::remove;

    std::vector<std::string> found;
    std::vector<std::string> errors;
    if ((ev.mask & IN_ISDIR) && (ev.mask & (IN_CREATE | IN_MOVED_TO))) {
      std::set<std::string> owners = w->second.owners;  // w may move while watches change
      for (const auto& owner : owners) {
        if (!roots[owner].recursive) continue;
        int wd = own(owner, path);
        if (wd < 0) {
          if (wd != -ENOENT) errors.push_back("cannot watch " + path + ": " + std::strerror(-wd));
          continue;
        }
        // Files already in a folder that was just created are new too.
        auto* list = (ev.mask & IN_CREATE) && found.empty() ? &found : nullptr;
        if (Status added = add_below(owner, path, list); !added.ok())
          errors.push_back("cannot watch below " + path + ": " + added.error());
      }
    } else if ((ev.mask & IN_ISDIR) && (ev.mask & IN_MOVED_FROM)) {
      drop_below(path);
    }

    // The folder's own event goes out before those of the files found inside it.
    if (kind) out.emplace_back(FolderEvent{*kind, {path}});
    for (auto& f : found) out.emplace_back(FolderEvent{FolderEventKind::create, {std::move(f)}});
    for (auto& e : errors) out.emplace_back(fail(std::move(e)));
  }
};

FolderWatcher::FolderWatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Outcome<std::shared_ptr<FolderWatcher>> FolderWatcher::create(Handler handler) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  impl->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl->fd < 0) return fail(std::strerror(errno));
  impl->wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wake < 0) return fail(std::strerror(errno));
  // The thread keeps the raw pointer, which stays valid while ownership moves into the
  // FolderWatcher.
  Impl* raw = impl.get();
  impl->thread = std::thread([raw] {
    raw->run();
    if (raw->orphaned) delete raw;
  });
  return std::shared_ptr<FolderWatcher>(new FolderWatcher(std::move(impl)));
}

FolderWatcher::~FolderWatcher() {
  // Set before the write, so the thread sees it once woken. After a normal `join` no handler call
  // is still running.
  impl_->stopping = true;
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(impl_->wake, &one, sizeof one);
  if (impl_->thread.get_id() == std::this_thread::get_id()) {
    // Dropped from inside its own callback: the thread ends as soon as the
    // callback returns and frees the rest of the watcher itself.
    impl_->thread.detach();
    // The running handler lives inside Impl, so it can't be freed here. The flag needs no atomic:
    // this branch and the check after `run` are on the same thread.
    impl_.release()->orphaned = true;
    return;
  }
  impl_->thread.join();
}

// Watching a path again replaces its earlier entry, so if the new attempt fails the path ends up
// unwatched. Any failure, even partway down the tree, releases what was added for this root.
Status FolderWatcher::watch(const std::string& path, bool recursive) {
  std::lock_guard lock(impl_->m);
  if (impl_->roots.count(path)) {
    // Iterates over a copy, as `release` erases from the original set.
    for (int wd : std::set<int>(impl_->roots[path].wds)) impl_->release(path, wd);
    impl_->roots.erase(path);
  }
  int wd = impl_->own(path, path);
  if (wd < 0) {
    impl_->roots.erase(path);
    return fail(std::strerror(-wd));
  }
  Impl::Root& root = impl_->roots[path];
  root.recursive = recursive;
  root.top_wd = wd;
  if (recursive) {
    if (Status added = impl_->add_below(path, path, nullptr); !added.ok()) {
      for (int w : std::set<int>(impl_->roots[path].wds)) impl_->release(path, w);
      impl_->roots.erase(path);
      return added;
    }
  }
  return Status::done();
}

Status FolderWatcher::unwatch(const std::string& path) {
  std::lock_guard lock(impl_->m);
  auto it = impl_->roots.find(path);
  if (it == impl_->roots.end()) return fail("not watched: " + path);
  for (int wd : std::set<int>(it->second.wds)) impl_->release(path, wd);
  impl_->roots.erase(path);
  return Status::done();
}

// With an explicit length, a NUL byte inside the text counts as invalid.
bool is_valid_text(std::string_view bytes) { return g_utf8_validate(bytes.data(), bytes.size(), nullptr); }

std::string text_lossy(std::string_view bytes) {
  // The length is passed because a string_view need not end in NUL; the return copies the text
  // before `valid` frees it.
  GText valid(g_utf8_make_valid(bytes.data(), static_cast<gssize>(bytes.size())));
  return valid.get();
}

}  // namespace corvane
