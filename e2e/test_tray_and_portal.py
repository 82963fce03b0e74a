"""The tray icon as a StatusNotifierItem with a stand-in panel on the
private bus, and the quick-invoke shortcut through a stand-in
GlobalShortcuts portal (the Wayland road)."""
import re
import threading
import time

from harness import click_tray_item, wait_until


def gdbus(d, dest, path, method, *args):
    r = d.run(["gdbus", "call", "--session", "--dest", dest, "--object-path", path, "--method", method, "--"]
              + list(args))
    assert r.returncode == 0, "%s failed: %s" % (method, r.stderr)
    return r.stdout


class Lines:
    """The lines a helper process prints, read as they come."""

    def __init__(self, proc):
        self.lines = []
        threading.Thread(target=lambda: [self.lines.append(l.strip()) for l in proc.stdout], daemon=True).start()

    def next(self, prefix, timeout=10):
        def seen():
            for l in self.lines:
                if l.startswith(prefix):
                    self.lines.remove(l)
                    return l
            return None
        return wait_until(seen, timeout, message="a line %r" % prefix)


def registered_item(lines, timeout=10):
    """The bus name the program registered with the stand-in panel."""
    line = lines.next("registered", timeout)
    m = re.match(r"registered (\S+) (\S+)", line)
    assert m, "registration line %r" % line
    return m.group(1)


def test_the_tray_icon_registers_and_a_left_click_shows_the_hidden_window(desktop):
    d = desktop
    p = d.launch()
    assert not p.log_lines("Failed to setup system tray"), "tray set-up failed:\n" + p.log()
    name = registered_item(Lines(d.tray_host))
    assert name.startswith("org.kde.StatusNotifierItem-"), "item name %s" % name
    props = gdbus(d, name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties.GetAll",
                  "org.kde.StatusNotifierItem")
    assert "'ToolTip': <('', @a(iiay) [], 'Corvane Desktop', '')>" in props, "tooltip in %s" % props[:400]
    assert "'ItemIsMenu': <false>" in props and "'Menu': <objectpath '/MenuBar'>" in props, "menu props"
    pixmap = re.search(r"'IconPixmap': <\[\((\d+), (\d+), \[byte (0x[0-9a-f]+)", props)
    assert pixmap and pixmap.group(1) == pixmap.group(2) == "128", "icon pixmap %s" % str(pixmap and pixmap.groups())

    p.request_close()
    wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
    gdbus(d, name, "/StatusNotifierItem", "org.kde.StatusNotifierItem.Activate", "10", "10")
    window = wait_until(lambda: p.x_window(), 10, message="a left click to show the window")
    focused = wait_until(lambda: d.xdotool("getwindowfocus").stdout.strip() == str(window), 5,
                         message="the shown window to have the focus")
    assert focused, "focus"
    # A middle click while shown changes nothing and fails nothing.
    gdbus(d, name, "/StatusNotifierItem", "org.kde.StatusNotifierItem.SecondaryActivate", "0", "0")
    assert p.x_window() == window, "the window after a middle click"

    click_tray_item(d, "Quit")
    assert p.wait_exit(10) == 0, "Quit ended the program with %s" % p.proc.returncode


def test_a_panel_that_starts_later_gets_the_icon(bare_desktop):
    d = bare_desktop
    host = d.start_tray_host(later=3)
    p = d.launch()
    assert p.log_lines("Failed to setup system tray: no StatusNotifierWatcher"), "the missing panel is logged"
    assert p.log_lines("Corvane Desktop ready"), "set-up went on"
    registered_item(Lines(host), timeout=15)
    p.wait_log("tray icon registered with the StatusNotifierWatcher")


def test_the_shortcut_through_the_portal_gives_one_quick_invoke_per_press(desktop):
    d = desktop
    portal = d.start_shortcuts_portal()
    said = Lines(portal)
    d.env["WAYLAND_DISPLAY"] = "wayland-e2e"  # a Wayland session: no X grab
    p = d.launch()
    assert p.log_lines("Global shortcuts registered"), "the shortcut was not registered:\n" + p.log()
    said.next("session ")
    bind = said.next("bind ")
    assert bind == "bind quick-invoke CTRL+SHIFT+c", "bound %r" % bind
    p.wait_log("bound through the desktop portal")
    d.xdotool("key", "ctrl+shift+c")  # the X grab is not in use
    time.sleep(0.5)
    assert p.events("quick-invoke") == [], "the X grab fired under Wayland"
    portal.stdin.write("activate\ndeactivate\n")
    portal.stdin.flush()
    p.wait_events("quick-invoke", 1)
    time.sleep(0.5)
    assert len(p.events("quick-invoke")) == 1, "quick-invoke %d times" % len(p.events("quick-invoke"))


def test_a_refused_portal_binding_is_logged_and_the_program_runs_on(desktop):
    d = desktop
    d.start_shortcuts_portal(refuse=True)
    d.env["WAYLAND_DISPLAY"] = "wayland-e2e"
    p = d.launch()
    p.wait_log("the desktop portal did not bind the shortcut (response 1)")
    assert p.invoke("get_app_info")["platform"] == "linux", "the program stopped answering"
