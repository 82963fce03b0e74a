"""The parts of a whole-program test: a desktop of its own (`Desktop`: a
home and XDG folders, Xvfb, a private D-Bus session bus, a keyring, the
stand-in service, notification service and web browser), the real
corvane-desktop on it (`Program`, driven by selenium through
WebKitWebDriver attached to the program), and the tray menu over D-Bus. conftest.py makes fixtures of them.

Every Desktop has its own folders, display, bus and ports, so tests run in
parallel. Besides Python and selenium, only the system's Xvfb, dbus-daemon,
gnome-keyring-daemon, WebKitWebDriver, xdotool, gdbus and dbus-monitor.
"""
import contextlib
import ctypes
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import urllib.error
import urllib.request

from selenium import webdriver
from selenium.webdriver.common.options import ArgOptions
from selenium.common.exceptions import WebDriverException

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get("CORVANE_BUILD_DIR", os.path.join(ROOT, "build"))
PROGRAM = os.environ.get("CORVANE_PROGRAM", os.path.join(BUILD, "corvane-desktop"))
FAKE_SERVICE = os.environ.get("CORVANE_FAKE_SERVICE", os.path.join(BUILD, "corvane-fake-service"))
ARTIFACTS = os.path.join(ROOT, "e2e", "artifacts")
APP_ID = "com.corvane.desktop"


class TestFailure(AssertionError):
    pass


class BridgeError(Exception):
    """A command or plug-in call that the program rejected; str() is its text."""


def check(condition, message):
    if not condition:
        raise TestFailure(message)


def wait_until(predicate, timeout=10.0, interval=0.05, message="condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TestFailure("timed out waiting for " + message)
        time.sleep(interval)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def http(method, url, body=None, timeout=60):
    data = json.dumps(body).encode() if body is not None else None
    req = urllib.request.Request(url, data=data, method=method, headers={"Content-Type": "application/json"})
    try:
        with urllib.request.urlopen(req, timeout=timeout) as f:
            raw = f.read()
    except urllib.error.HTTPError as e:
        raw = e.read()
    return json.loads(raw) if raw else None


BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir={dir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Desktop:
    """A desktop session of its own. Made with its folders and environment;
    the start_* methods add the display, the bus, the keyring and the
    stand-ins (the fixtures in conftest.py call them); close() ends every
    process it started and removes the folders, keeping the logs and
    screenshots of a failed test in e2e/artifacts/<name>/."""

    def __init__(self, name):
        self.name = name
        self.procs = []
        self.programs = []
        self.dir = tempfile.mkdtemp(prefix="corvane-e2e-%s-" % re.sub(r"\W", "_", name)[5:25])
        home = self.path("home")
        runtime = self.path("run")
        for d in (home, runtime, self.path("data"), self.path("config"), self.path("cache")):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": self.path("data"),
            "XDG_CONFIG_HOME": self.path("config"),
            "XDG_CACHE_HOME": self.path("cache"),
            "XDG_DATA_DIRS": self.path("data") + ":/usr/local/share:/usr/share",
            "NO_AT_BRIDGE": "1",
            "GTK_A11Y": "none",
            "LANG": "C.UTF-8",
            "SPDLOG_LEVEL": os.environ.get("E2E_LOG_LEVEL", "info"),
            "CORVANE_LOG_STYLE": "never",
            "GDK_BACKEND": "x11",
        }

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def spawn(self, args, **kw):
        p = subprocess.Popen(args, env=self.env, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def start_x(self):
        # -noreset: by default the server resets when its last client leaves,
        # and a program started again at that moment cannot open the display.
        r, w = os.pipe()
        self.spawn(["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
                    pass_fds=(w,), stdout=subprocess.DEVNULL,
                    stderr=open(self.path("xvfb.log"), "w"))
        os.close(w)
        with os.fdopen(r) as f:
            number = f.readline().strip()
        check(number.isdigit(), "Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def start_bus(self):
        os.makedirs(self.path("bus"), exist_ok=True)
        with open(self.path("bus.conf"), "w") as f:
            f.write(BUS_CONFIG.format(dir=self.path("bus")))
        p = self.spawn(["dbus-daemon", "--config-file=" + self.path("bus.conf"), "--nofork", "--print-address=1"],
                        stdout=subprocess.PIPE, stderr=open(self.path("bus.log"), "w"), text=True)
        address = p.stdout.readline().strip()
        check(address.startswith("unix:"), "dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def start_keyring(self):
        # A login keyring unlocked with a throw-away password.
        p = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets", "--daemonize"],
                           input="e2e-password\n", env=self.env, capture_output=True, text=True, timeout=20)
        for line in p.stdout.splitlines():
            if line.startswith("GNOME_KEYRING_CONTROL="):
                self.env["GNOME_KEYRING_CONTROL"] = line.split("=", 1)[1]
        wait_until(lambda: self.bus_has_name("org.freedesktop.secrets"), 10, message="the keyring on the bus")

    def start_notifications(self):
        self.notifications_log = self.path("notifications.txt")
        p = self.spawn(["/usr/bin/python3", os.path.join(ROOT, "e2e", "notification_server.py"),
                         self.notifications_log], stdout=subprocess.PIPE,
                        stderr=open(self.path("notifications.log"), "w"), text=True)
        check(p.stdout.readline().strip() == "ready", "the notification service did not start")

    def start_tray_host(self, later=None):
        """A stand-in panel owning org.kde.StatusNotifierWatcher (see
        status_notifier_host.py); with `later` it takes the name after that
        many seconds. Its stdout gives "registered <name> <path>" lines."""
        args = ["/usr/bin/python3", os.path.join(ROOT, "e2e", "status_notifier_host.py")]
        if later is not None:
            args += ["--later", str(later)]
        p = self.spawn(args, stdout=subprocess.PIPE, stderr=open(self.path("tray-host.log"), "a"), text=True)
        first = p.stdout.readline().strip()
        check(first in ("ready", "waiting"), "the tray host did not start")
        self.tray_host = p
        return p

    def start_shortcuts_portal(self, refuse=False):
        """A stand-in desktop portal with GlobalShortcuts (see
        shortcuts_portal.py); write "activate\\n" to its stdin to press."""
        args = ["/usr/bin/python3", os.path.join(ROOT, "e2e", "shortcuts_portal.py")] + (["--refuse"] if refuse else [])
        p = self.spawn(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                       stderr=open(self.path("portal.log"), "a"), text=True)
        check(p.stdout.readline().strip() == "ready", "the portal did not start")
        return p

    def notifications(self):
        """The desktop notifications shown so far: [{"app", "summary", "body"}]."""
        try:
            with open(self.notifications_log) as f:
                return [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []

    def start_service(self):
        p = self.spawn([FAKE_SERVICE], stdout=subprocess.PIPE, stderr=open(self.path("service.log"), "w"),
                        text=True)
        line = p.stdout.readline().strip()
        check(line.startswith("listening "), "the stand-in service did not start")
        self.service_url = line.split(" ", 1)[1]
        self.env["DESKTOP_BF_BASE_URL"] = self.service_url

    def install_browser(self):
        apps = self.path("data", "applications")
        os.makedirs(apps, exist_ok=True)
        self.opened_log = self.path("opened-links.txt")
        script = self.path("browser.sh")
        with open(script, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened_log)
        os.chmod(script, 0o755)
        with open(os.path.join(apps, "e2e-browser.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=E2E Browser\nExec=%s %%u\n"
                    "MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n" % script)
        with open(self.path("config", "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for s in ("http", "https", "mailto"):
                f.write("x-scheme-handler/%s=e2e-browser.desktop\n" % s)

    # -- what tests use ---------------------------------------------------------
    def launch(self, args=(), automation=True, wait_ready=True, command=(PROGRAM,)):
        """Starts the program (`command`: what starts it, the program itself
        unless a script starts it) and attaches WebKitWebDriver to it."""
        p = Program(self, list(args), automation, list(command))
        self.programs.append(p)
        if wait_ready:
            p.wait_log("Corvane Desktop ready", 20)
        if automation:
            p.connect()
        return p

    def second_launch(self, args, timeout=20):
        env = dict(self.env)
        r = subprocess.run([PROGRAM] + list(args), env=env, capture_output=True, text=True, timeout=timeout)
        return r.returncode, r.stderr

    def opened_links(self):
        try:
            with open(self.opened_log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def data_dir(self):
        return self.path("data", APP_ID)

    def run(self, args, **kw):
        return subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=kw.pop("timeout", 20),
                              **kw)

    def xdotool(self, *args):
        return self.run(["xdotool"] + list(args))

    def bus_has_name(self, name):
        r = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                      "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.NameHasOwner", name])
        return "true" in r.stdout

    def monitor(self, match):
        """Records the bus messages that match (dbus-monitor's match rule)."""
        return BusMonitor(self, match)

    def service_requests(self):
        return http("GET", self.service_url + "/__fake/requests")

    def service_reply(self, method, path, status, body, content_type="application/json"):
        http("POST", self.service_url + "/__fake/reply",
             {"method": method, "path": path, "status": status, "body": body, "content_type": content_type})

    # -- tear-down ----------------------------------------------------------------
    def close(self, keep_logs=False):
        for p in self.programs:
            p.close()
        for p in reversed(self.procs):
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    os.killpg(p.pid, signal.SIGKILL)
        self._stop_keyring()
        if keep_logs:
            keep = os.path.join(ARTIFACTS, re.sub(r"\W", "_", self.name))
            shutil.rmtree(keep, ignore_errors=True)
            os.makedirs(ARTIFACTS, exist_ok=True)
            for log in os.listdir(self.dir):
                if log.endswith(".log") or log.endswith(".png") or log.endswith(".txt"):
                    os.makedirs(keep, exist_ok=True)
                    shutil.copy(os.path.join(self.dir, log), keep)
        shutil.rmtree(self.dir, ignore_errors=True)

    def _stop_keyring(self):
        # The keyring daemonizes; find it by its control folder, which is ours alone.
        control = self.env.get("GNOME_KEYRING_CONTROL")
        if not control:
            return
        r = subprocess.run(["pgrep", "-f", "gnome-keyring-daemon"], capture_output=True, text=True)
        for pid in r.stdout.split():
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    environ = f.read().split(b"\0")
                if ("XDG_RUNTIME_DIR=" + self.env["XDG_RUNTIME_DIR"]).encode() in environ:
                    os.kill(int(pid), signal.SIGTERM)
            except (OSError, ValueError):
                pass


@contextlib.contextmanager
def desktop_session(name, keyring=False):
    """What the `desktop` fixture (and `keyring`) give, for scripts outside
    pytest such as the benchmarks."""
    d = Desktop(name)
    ok = False
    try:
        d.start_x()
        d.start_bus()
        if keyring:
            d.start_keyring()
        d.start_service()
        d.start_notifications()
        d.install_browser()
        yield d
        ok = True
    finally:
        d.close(keep_logs=not ok)


class BusMonitor:
    def __init__(self, desktop, match):
        self.out = desktop.path("monitor-%d.txt" % len(desktop.procs))
        self.proc = desktop.spawn(["dbus-monitor", "--session", match], stdout=open(self.out, "w"),
                                   stderr=subprocess.DEVNULL)
        time.sleep(0.3)

    def text(self):
        with open(self.out) as f:
            return f.read()


class AttachOptions(ArgOptions):
    """Capabilities for attaching to a running program: none. (The WebKitGTK
    options ask for MiniBrowser, which a driver with --target does not start.)"""

    @property
    def default_capabilities(self):
        return {}

    def to_capabilities(self):
        return dict(self._caps)


class Program:
    """One run of corvane-desktop, driven through WebKitWebDriver."""

    def __init__(self, desktop, args, automation, command=(PROGRAM,)):
        self.d = desktop
        self.inspector_port = free_port()
        env = dict(desktop.env)
        env["WEBKIT_INSPECTOR_SERVER"] = "127.0.0.1:%d" % self.inspector_port
        self.log_path = desktop.path("program-%d.log" % len(desktop.programs))
        self.started = time.time()
        args = (["--automation"] if automation else []) + args
        self.proc = subprocess.Popen(list(command) + args, env=env, stdout=subprocess.DEVNULL,
                                     stderr=open(self.log_path, "w"), start_new_session=True)
        self.driver_proc = None
        self.driver = None

    # -- process ------------------------------------------------------------------
    def log(self):
        with open(self.log_path, errors="replace") as f:
            return f.read()

    def log_lines(self, needle):
        return [l for l in self.log().splitlines() if needle in l]

    def wait_log(self, needle, timeout=10):
        def seen():
            if self.proc.poll() is not None:
                raise TestFailure("the program ended (code %s) before logging %r:\n%s"
                                  % (self.proc.returncode, needle, self.log()[-3000:]))
            return needle in self.log()
        wait_until(seen, timeout, message="log line %r" % needle)

    def log_time(self, needle):
        """The time (seconds since the epoch) of the first log line holding `needle`."""
        for line in self.log().splitlines():
            if needle in line:
                stamp = line.split(" ", 1)[0]
                base, ms = stamp.split(".")
                return time.mktime(time.strptime(base, "%Y-%m-%dT%H:%M:%S")) + int(ms) / 1000.0
        raise TestFailure("no log line %r" % needle)

    def wait_exit(self, timeout=10):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TestFailure("the program did not end")

    # -- WebDriver ------------------------------------------------------------------
    def connect(self, timeout=20):
        """Starts WebKitWebDriver on the program's automation port and opens a
        session: `self.driver` is then a selenium WebDriver on the page."""
        def inspector_up():
            try:
                socket.create_connection(("127.0.0.1", self.inspector_port), 0.2).close()
                return True
            except OSError:
                return False
        wait_until(inspector_up, timeout, message="the program's automation port")
        # The driver is started here rather than by selenium's Service, which
        # looks for its port only every half second: tests that watch what
        # the page receives in its first seconds need the session early.
        port = free_port()
        self.driver_proc = subprocess.Popen(["WebKitWebDriver", "--port=%d" % port,
                                             "--target=127.0.0.1:%d" % self.inspector_port], env=self.d.env,
                                            stdout=open(self.d.path("driver-%d.log" % port), "w"),
                                            stderr=subprocess.STDOUT, start_new_session=True)

        def driver_up():
            try:
                socket.create_connection(("127.0.0.1", port), 0.2).close()
                return True
            except OSError:
                return False
        wait_until(driver_up, 10, message="WebKitWebDriver")
        # The session is made on a thread of its own so that a program which
        # never answers (one started without --automation) fails within
        # `timeout`; stopping the driver at close() ends the waiting thread.
        made = {}

        def make_session():
            try:
                made["driver"] = webdriver.Remote(command_executor="http://127.0.0.1:%d" % port,
                                                  options=AttachOptions())
            except Exception as e:  # reported below
                made["error"] = e
        maker = threading.Thread(target=make_session, daemon=True)
        maker.start()
        maker.join(timeout)
        if "driver" not in made:
            raise TestFailure("no WebDriver session: %s" % made.get("error", "no answer in %s s" % timeout))
        self.driver = made["driver"]
        wait_until(lambda: self.execute("return document.readyState") == "complete", 20, message="the page")
        self.record_events()

    def execute(self, script, *args):
        return self.driver.execute_script(script, *args)

    def query(self, script, *args):
        """`execute` for a script that only reads. WebKitWebDriver now and
        then cannot read back a result while the page is busy ("Could not
        parse script result"); a read can simply be asked again."""
        for attempt in range(3):
            try:
                return self.driver.execute_script(script, *args)
            except WebDriverException as e:
                if "Could not parse script result" not in str(e) or attempt == 2:
                    raise
                time.sleep(0.05)

    def execute_async(self, script, *args):
        """`script` ends by calling done(value)."""
        return self.driver.execute_async_script("const done = arguments[arguments.length - 1];\n" + script, *args)

    def invoke(self, cmd, args=None):
        """Calls a command (or "plugin:...") as the page does; the result or BridgeError."""
        r = self.execute_async(
            "window.webkit.messageHandlers.corvane.postMessage({cmd: arguments[0], args: arguments[1]})"
            ".then(v => done({ok: true, value: v === undefined ? null : v}),"
            " e => done({ok: false, text: typeof e === 'string' ? e : String(e && e.message || e)}));",
            cmd, args if args is not None else {})
        if not r["ok"]:
            raise BridgeError(r["text"])
        return r["value"]

    def record_events(self):
        """From now on every event the native side emits is also kept in the page."""
        self.execute("""
          if (window.__e2e_events) return;
          window.__e2e_events = [];
          window.__e2e_recording_since = Date.now();
          const page = window.__corvane_emit;
          Object.defineProperty(window, '__corvane_emit', {
            value: (name, payload) => {
              window.__e2e_events.push({event: name, payload: payload, at: Date.now()});
              if (typeof page === 'function') return page(name, payload);
            },
            configurable: true, writable: true,
          });""")

    def events(self, name=None):
        all_events = self.execute("return window.__e2e_events || []")
        return [e for e in all_events if name is None or e["event"] == name]

    def wait_events(self, name, count=1, timeout=10):
        return wait_until(lambda: len(self.events(name)) >= count and self.events(name), timeout,
                          message="%d event(s) %r" % (count, name))

    def window_rect(self):
        return self.driver.get_window_rect()

    # WebKitWebDriver takes a screenshot after the web view's next frame.
    # Painting without accelerated compositing (no GPU here), a page with
    # nothing moving makes no next frame and the screenshot never comes; a
    # few frames of an invisible change (a transparent pixel turning another
    # transparent colour) give it one and leave the picture as it was.
    _NEXT_FRAMES = """
      const el = document.createElement('div');
      el.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647';
      document.documentElement.appendChild(el);
      let n = 0;
      const step = () => {
        el.style.backgroundColor = n % 2 ? 'rgba(0, 0, 0, 0)' : 'rgba(255, 255, 255, 0)';
        if (++n < 20) requestAnimationFrame(step); else el.remove();
      };
      requestAnimationFrame(step);"""

    def screenshot_png(self):
        self.execute(self._NEXT_FRAMES)
        return self.driver.get_screenshot_as_png()

    def screenshot(self, name):
        path = self.d.path(name + ".png")
        with open(path, "wb") as f:
            f.write(self.screenshot_png())
        return path

    # -- the X window ---------------------------------------------------------------
    def x_window(self, visible_only=True):
        args = ["search"] + (["--onlyvisible"] if visible_only else []) + ["--pid", str(self.proc.pid),
                                                                            "--name", "^Corvane Desktop$"]
        r = self.d.xdotool(*args)
        ids = r.stdout.split()
        return int(ids[0]) if ids else None

    def request_close(self):
        """Asks the window to close as a window manager does (WM_DELETE_WINDOW)."""
        window = self.x_window()
        check(window, "no visible window to close")
        send_delete_window(self.d.env["DISPLAY"], window)

    def close(self):
        if self.driver:
            try:
                self.driver.quit()
            except Exception:  # the program may have ended already
                pass
            self.driver = None
        if self.driver_proc and self.driver_proc.poll() is None:
            os.killpg(self.driver_proc.pid, signal.SIGTERM)
            self.driver_proc.wait(5)
        self.driver_proc = None
        if self.proc.poll() is None:
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)


# -- the tray menu over D-Bus (com.canonical.dbusmenu) -------------------------------
def drag_files_onto_window(desktop, program, files):
    """Drags `files` (as a text/uri-list) from a small source window at the
    top left onto the middle of the program's window, with the pointer."""
    src = desktop.spawn(["/usr/bin/python3", os.path.join(ROOT, "e2e", "drag_source.py"), "10", "10"] + list(files),
                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    check(src.stdout.readline().strip() == "ready", "the drag source did not start")
    time.sleep(0.3)
    rect = program.window_rect()
    cx, cy = rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2
    for step in (["mousemove", "60", "50"], ["mousedown", "1"], ["mousemove", "80", "70"],
                 ["mousemove", "200", "200"], ["mousemove", str(cx - 10), str(cy)], ["mousemove", str(cx), str(cy)],
                 ["mouseup", "1"]):
        desktop.xdotool(*step)
        time.sleep(0.2)


def tray_menu(desktop):
    """{label: item id} of the tray menu, read from the item's exported menu."""
    path = "/MenuBar"
    r = desktop.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", path, "--method",
                     "com.canonical.dbusmenu.GetLayout", "--", "0", "-1", "@as []"])
    if r.returncode != 0:
        return None, path
    items = {}
    for m in re.finditer(r"\((\d+), \{([^}]*)\}", r.stdout):
        label = re.search(r"'label': <'([^']*)'>", m.group(2))
        if label:
            items[label.group(1).replace("_", "")] = int(m.group(1))
    return items, path


def click_tray_item(desktop, label):
    items, path = tray_menu(desktop)
    check(items and label in items, "no tray menu item %r (menu: %s)" % (label, items))
    r = desktop.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path", path, "--method",
                     "com.canonical.dbusmenu.Event", "--", str(items[label]), "clicked", "<''>", "0"])
    check(r.returncode == 0, "the menu click failed: " + r.stderr)


def quit_from_tray(desktop, program):
    """Quits through the tray menu and checks that the program ended cleanly."""
    wait_until(lambda: tray_menu(desktop)[0], 10, message="the tray menu on the bus")
    click_tray_item(desktop, "Quit")
    check(program.wait_exit(10) == 0, "Quit ended the program with %s" % program.proc.returncode)


# -- WM_DELETE_WINDOW through libX11 ------------------------------------------------
class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_x11_lock = threading.Lock()


def send_delete_window(display_name, window):
    with _x11_lock:
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                 ctypes.POINTER(_XEvent)]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        dpy = x.XOpenDisplay(display_name.encode())
        check(dpy, "cannot open the X display")
        ev = _XEvent()
        ev.xclient.type = 33  # ClientMessage
        ev.xclient.window = window
        ev.xclient.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
        ev.xclient.format = 32
        ev.xclient.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
        ev.xclient.data[1] = 0  # CurrentTime
        x.XSendEvent(dpy, window, 0, 0, ctypes.byref(ev))
        x.XFlush(dpy)
        x.XCloseDisplay(dpy)
