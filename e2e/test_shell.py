"""The desktop shell as a whole program: window, page, bridge, close-to-tray,
shortcut, second launch, tray and the protected store."""
import json
import os
import time

import pytest
from selenium.webdriver.common.by import By

from harness import APP_ID, BridgeError, click_tray_item, drag_files_onto_window, wait_until, tray_menu


def expect_rejection(program, cmd, args=None):
    try:
        value = program.invoke(cmd, args)
    except BridgeError as e:
        return str(e)
    raise AssertionError("%s was answered with %r, expected a rejection" % (cmd, value))


def test_window_page_and_app_info(desktop):
    p = desktop.launch()
    # The window: title, size, centred, not smaller than 800x600.
    assert p.x_window() is not None, "no visible window titled 'Corvane Desktop'"
    rect = p.window_rect()
    assert (rect["width"], rect["height"]) == (1100, 750), "window size %s" % rect
    assert abs(rect["x"] - (1600 - 1100) // 2) <= 2 and abs(rect["y"] - (1000 - 750) // 2) <= 2, (
        "window not centred: %s" % rect)
    p.driver.set_window_rect(width=500, height=400)
    time.sleep(0.3)
    rect = p.window_rect()
    assert rect["width"] >= 800 and rect["height"] >= 600, "window shrank below 800x600: %s" % rect
    # The page: embedded, secure.
    page = p.execute("return [location.href, isSecureContext, typeof crypto.subtle]")
    assert page == ["corvane-app://localhost/index.html", True, "object"], "page %s" % page
    info = p.invoke("get_app_info")
    assert info["version"] == "0.3.16" and info["platform"] == "linux" and info["arch"] == "x86_64", (
        "get_app_info %s" % info)
    assert info["base_url"] == desktop.service_url, "base_url %s" % info
    # An unknown name and a bad argument reject with the program's texts.
    assert expect_rejection(p, "no_such_command") == "Command no_such_command not found", "unknown command"
    assert expect_rejection(p, "set_agent_unread", {"count": "x"}).startswith(
        "invalid args `count` for command `set_agent_unread`"), "argument error"
    # Files missing from the embedded set are not found.
    status = p.execute_async("fetch('/assets/no-such-file.js').then(r => done(r.status), e => done(String(e)))")
    assert status == 404, "missing asset answered %r" % status


def test_bridge_refuses_other_frames_links_and_refused_plugins(desktop):
    probe = """<!doctype html><script>
      const report = (what, text) => parent.postMessage({probe: what, text: String(text)}, '*');
      const h = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
      if (!h) { report('direct', 'no bridge'); report('bypass', 'no bridge'); }
      else {
        Promise.resolve().then(() => h.postMessage({cmd: 'get_app_info', args: {}}))
          .then(v => report('direct', 'answered ' + JSON.stringify(v)), e => report('direct', 'refused ' + e));
        Promise.resolve().then(() => Object.getPrototypeOf(h).postMessage.call(h, {cmd: 'get_app_info', args: {}}))
          .then(v => report('bypass', 'answered ' + JSON.stringify(v)), e => report('bypass', 'refused ' + e));
      }
    </script>"""
    desktop.service_reply("GET", "/e2e/probe", 200, probe, "text/html")
    desktop.service_reply("GET", "/e2e/remote", 200, "<!doctype html><title>remote</title>remote page", "text/html")
    p = desktop.launch()
    results = p.execute_async("""
      const got = {};
      window.addEventListener('message', (e) => {
        if (!e.data || !e.data.probe) return;
        got[e.data.probe] = e.data.text;
        if (got.direct && got.bypass) done(got);
      });
      const f = document.createElement('iframe');
      f.src = arguments[0];
      document.body.appendChild(f);
      setTimeout(() => done(got), 8000);""", desktop.service_url + "/e2e/probe")
    for way in ("direct", "bypass"):
        text = results.get(way, "")
        assert text.startswith("refused") or text == "no bridge", (
            "a frame of another origin reached the bridge (%s): %r" % (way, text))
    assert "Bridge message refused" in p.log() or results.get("bypass") == "no bridge", (
        "the native side did not refuse the frame's message")

    # A link to a remote page opens in the default browser; the page stays.
    remote = desktop.service_url + "/e2e/remote"
    p.execute("""const a = document.createElement('a'); a.id = 'e2e-link'; a.href = arguments[0];
                 a.textContent = 'remote'; a.style = 'position:fixed;top:0;left:0;z-index:99999;font-size:40px';
                 document.body.appendChild(a);""", remote)
    p.driver.find_element(By.CSS_SELECTOR, "#e2e-link").click()
    wait_until(lambda: remote in desktop.opened_links(), 10, message="the link in the default browser")
    # A script navigation to a remote page is refused outright.
    p.execute("location.href = arguments[0]", remote)
    time.sleep(1.0)
    assert p.execute("return location.href") == "corvane-app://localhost/index.html", "the page was replaced"
    assert desktop.opened_links().count(remote) == 1, "the script navigation opened the browser"
    # New windows are never made.
    assert p.execute("return window.open(arguments[0]) === null", remote), "window.open made a window"

    # The bridge survives garbage collection of its handler object.
    p.execute("for (let i = 0; i < 40; i++) { const a = new Array(1e6).fill(i); a.length = 0; }")
    assert p.invoke("get_app_info")["platform"] == "linux", "the bridge after a collection"

    # The capability grant: clipboard and global shortcuts are refused,
    # named commands still work.
    for cmd in ("plugin:clipboard-manager|write_text", "plugin:global-shortcut|register"):
        text = expect_rejection(p, cmd, {"text": "secret"})
        assert "not allowed" in text, "%s rejection %r" % (cmd, text)
    text = expect_rejection(p, "plugin:fs|read_text_file", {"path": "/etc/passwd"})
    assert "not supported" in text, "fs read rejection %r" % text
    assert p.invoke("plugin:event|listen", {"event": "quick-invoke"}) is None, "event listen"
    assert p.invoke("plugin:notification|is_permission_granted") is True, "notification permission"
    assert p.invoke("get_app_info")["version"] == "0.3.16", "get_app_info after the refusals"
    # shell open: web and mail links only.
    assert p.invoke("plugin:shell|open", {"path": "mailto:someone@example.com"}) is None, "mailto"
    text = expect_rejection(p, "plugin:shell|open", {"path": "file:///etc/passwd"})
    assert "only http, https and mailto" in text, "file link rejection %r" % text
    wait_until(lambda: "mailto:someone@example.com" in desktop.opened_links(), 10, message="mailto opened")
    assert not any(l.startswith("file:") for l in desktop.opened_links()), "a file link was opened"


def test_close_hides_and_shows_the_notice_once(desktop):
    p = desktop.launch()
    marker = os.path.join(desktop.data_dir(), "tray-hint-shown")
    assert not os.path.exists(marker), "marker before the first close"
    p.request_close()
    wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
    wait_until(lambda: os.path.exists(marker), 5, message="the marker")
    with open(marker, "rb") as f:
        assert f.read() == b"1", "marker content"
    notice = {"app": "Corvane Desktop", "summary": "Corvane is still running",
              "body": "Corvane keeps running — right-click the tray icon to quit."}
    wait_until(lambda: desktop.notifications() == [notice], 5, message="the notice")
    assert p.proc.poll() is None, "the program ended on close"
    # Shown again from the tray, closed again: hidden, no second notice.
    click_tray_item(desktop, "Show Corvane")
    wait_until(lambda: p.x_window() is not None, 10, message="the window to show again")
    p.request_close()
    wait_until(lambda: p.x_window() is None, 10, message="the window to hide again")
    time.sleep(1.0)
    assert desktop.notifications() == [notice], "notices %s" % desktop.notifications()


def test_existing_empty_marker_suppresses_the_notice(desktop):
    os.makedirs(desktop.data_dir(), exist_ok=True)
    open(os.path.join(desktop.data_dir(), "tray-hint-shown"), "w").close()
    p = desktop.launch()
    p.request_close()
    wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
    time.sleep(1.0)
    assert desktop.notifications() == [], "the notice was shown despite the marker"
    with open(os.path.join(desktop.data_dir(), "tray-hint-shown"), "rb") as f:
        assert f.read() == b"", "the marker was rewritten"


def test_quick_invoke_shortcut_once_per_press(desktop):
    p = desktop.launch()
    assert p.log_lines("Global shortcuts registered"), "the shortcut was not registered"
    desktop.xdotool("key", "ctrl+shift+c")
    p.wait_events("quick-invoke", 1)
    desktop.xdotool("key", "ctrl+shift+c")
    p.wait_events("quick-invoke", 2)
    time.sleep(0.5)
    events = p.events("quick-invoke")
    assert len(events) == 2, "quick-invoke %d times for two presses" % len(events)
    assert all(e["payload"] is None for e in events), "payload %s" % events
    assert len(p.log_lines("Quick invoke shortcut triggered")) == 2, "log lines"


def test_second_launch_forwards_links_and_paths_in_order(desktop):
    p = desktop.launch()
    p.request_close()
    wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
    code, err = desktop.second_launch(["corvane://auth/callback?code=abc&state=xyz",
                                 "brindlefox://vaultry/upload?paths=%2Ftmp%2Fz",
                                 "--vaultry-upload", "a", "b", "-x", "c"])
    assert code == 0, "the second process ended with %s: %s" % (code, err[-2000:])
    assert "Corvane Desktop ready" not in err, "the second process started a program of its own"
    p.wait_events("bf-vaultry-cli-upload", 1)
    names = [e["event"] for e in p.events() if e["event"].startswith("bf-")]
    assert names == ["bf-deep-link-forwarded", "bf-vaultry-deep-link", "bf-vaultry-cli-upload"], "events %s" % names
    payloads = {e["event"]: e["payload"] for e in p.events()}
    assert payloads["bf-deep-link-forwarded"] == ["corvane://auth/callback?code=abc&state=xyz"], "sign-in link"
    assert payloads["bf-vaultry-deep-link"] == ["brindlefox://vaultry/upload?paths=%2Ftmp%2Fz"], "upload link"
    assert payloads["bf-vaultry-cli-upload"] == ["a", "b"], "paths %s" % payloads["bf-vaultry-cli-upload"]
    # Every link of the program's schemes is announced as well.
    p.wait_events("deep-link://new-url", 1)
    assert p.events("deep-link://new-url")[0]["payload"] == [
        "corvane://auth/callback?code=abc&state=xyz", "brindlefox://vaultry/upload?paths=%2Ftmp%2Fz"], "links"
    assert p.log_lines("Secondary launch intercepted with argv: ["), "the second launch was not logged"
    assert "code=abc" not in p.log(), "the sign-in code is in the log"
    assert p.log_lines("CLI --vaultry-upload forwarded 2 paths"), "count line"
    # The window came back.
    wait_until(lambda: p.x_window() is not None, 10, message="the window to show")


def test_first_launch_upload_paths_and_deep_link(desktop):
    link = "corvane://auth/callback?code=first"
    p = desktop.launch([link, "--vaultry-upload", "/tmp/one", "/tmp/two words", "/tmp/three"])
    assert p.log_lines("Initial launch with --vaultry-upload: 3 paths"), "count line"
    # The page asks before uploading what the command line named.
    wait_until(lambda: "\u2022 /tmp/two words" in (p.execute(
        "const m = document.getElementById('modal-confirm-msg'); return m ? m.textContent : ''") or ""), 10,
        message="the upload confirm listing the paths")
    ready = p.log_time("Corvane Desktop ready")
    events = p.events("bf-vaultry-cli-upload")
    if events:
        assert events[0]["payload"] == ["/tmp/one", "/tmp/two words", "/tmp/three"], "paths %s" % events
        delay = events[0]["at"] / 1000.0 - ready
        assert 1.3 <= delay <= 3.0, "the paths arrived %.2f s after start-up" % delay
    else:
        # On a busy machine the driver can attach after the event: then the
        # page must have been without a recorder until past the delay.
        since = p.execute("return window.__e2e_recording_since") / 1000.0 - ready
        assert since > 1.3, "the event was not seen although the recorder ran from %.2f s" % since
    assert not p.events("bf-deep-link-forwarded") and not p.events("bf-vaultry-deep-link"), (
        "a first launch forwarded links")
    assert p.invoke("plugin:deep-link|get_current") == [link], "get_current"


def test_no_deep_link_and_automation_refused_without_the_flag(desktop):
    p = desktop.launch()
    assert p.invoke("plugin:deep-link|get_current") is None, "get_current without a link"
    p.close()
    plain = desktop.launch(automation=False)
    # No WebDriver session drives a program started without --automation.
    with pytest.raises(AssertionError):
        plain.connect(timeout=5)
    assert plain.proc.poll() is None, "the program ended"


def test_tray_menu_show_and_quit(desktop):
    p = desktop.launch()
    assert not p.log_lines("Failed to setup system tray"), "tray set-up failed:\n" + p.log()
    items, _ = wait_until(lambda: tray_menu(desktop)[0] and tray_menu(desktop), 10, message="the tray menu on the bus")
    assert list(items) == ["Show Corvane", "Quit"], "menu %s" % list(items)
    # A background task is still waiting (the upload notice) while Quit ends the process.
    click_tray_item(desktop, "Quit")
    assert p.wait_exit(10) == 0, "Quit ended the program with %s" % p.proc.returncode


def test_quit_while_a_background_task_waits(desktop):
    p = desktop.launch(["--vaultry-upload", "/tmp/x"], wait_ready=True)
    click_tray_item(desktop, "Quit")
    assert p.wait_exit(10) == 0, "exit code %s" % p.proc.returncode


def test_protected_store_in_the_keyring(desktop, keyring):
    p = desktop.launch()
    assert p.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) is None, "empty store"
    record = json.dumps({"access_token": "tok", "refresh_token": "ref"})
    assert p.invoke("plugin:store|set", {"key": "bf_desktop_auth_v2", "value": record}) is None, "set"
    assert p.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) == record, "get after set"
    assert not p.log_lines("Protected store unavailable"), "fell back with a keyring present"
    click_tray_item(desktop, "Quit")
    p.wait_exit(10)
    # Kept across runs, and nothing of it in a file of ours.
    again = desktop.launch()
    assert again.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) == record, "get after restart"
    for root, _, files in os.walk(desktop.path("data", APP_ID)):
        for name in files:
            with open(os.path.join(root, name), "rb") as f:
                assert b"refresh_token" not in f.read(), "the record is in clear text in %s" % name
    assert again.invoke("plugin:store|delete", {"key": "bf_desktop_auth_v2"}) is None, "delete"
    assert again.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) is None, "get after delete"


def test_protected_store_without_a_secret_service_lives_in_memory(desktop):
    p = desktop.launch()
    assert p.invoke("plugin:store|set", {"key": "k", "value": "v"}) is None, "set"
    assert p.invoke("plugin:store|get", {"key": "k"}) == "v", "get"
    assert p.log_lines("Protected store unavailable"), "no warning about the memory-only store"
    click_tray_item(desktop, "Quit")
    p.wait_exit(10)
    again = desktop.launch()
    assert again.invoke("plugin:store|get", {"key": "k"}) is None, "the value outlived the run"


def test_files_dropped_on_the_window_reach_the_page(desktop):
    p = desktop.launch()
    files = [desktop.path("a file.txt"), desktop.path("b.txt")]
    for f in files:
        with open(f, "w") as out:
            out.write("x")
    # A drag source at the top left, outside the centred window.
    drag_files_onto_window(desktop, p, files)
    events = p.wait_events("file-drop", 1, 10)
    assert events[0]["payload"] == {"paths": files}, "file-drop %s" % events
    time.sleep(0.5)
    assert p.execute("return location.href") == "corvane-app://localhost/index.html", "the drop replaced the page"
    assert len(p.events("file-drop")) == 1, "one drop, several events"


def test_installed_scheme_handler_reaches_the_running_program(desktop):
    import subprocess
    from harness import BUILD
    prefix = desktop.path("prefix")
    r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                       timeout=120)
    assert r.returncode == 0, "install failed: " + r.stdout[-1500:] + r.stderr[-1500:]
    desktop_file = os.path.join(prefix, "share", "applications", APP_ID + ".desktop")
    with open(desktop_file) as f:
        entry = f.read()
    assert "MimeType=x-scheme-handler/corvane;x-scheme-handler/brindlefox;" in entry, entry
    assert "Exec=%s/bin/corvane-desktop %%U" % prefix in entry, entry
    for size in ("32x32", "128x128", "256x256"):
        assert os.path.exists(os.path.join(prefix, "share", "icons", "hicolor", size, "apps", APP_ID + ".png")), (
            "no %s icon" % size)
    desktop.env["XDG_DATA_DIRS"] = os.path.join(prefix, "share") + ":" + desktop.env["XDG_DATA_DIRS"]
    p = desktop.launch()
    links = ["corvane://auth/callback?code=one", "brindlefox://auth/callback?code=two"]
    for link in links:
        r = desktop.run(["gio", "open", link])
        assert r.returncode == 0, "gio open %s: %s" % (link, r.stderr)
    events = p.wait_events("bf-deep-link-forwarded", 2, 20)
    assert [e["payload"] for e in events] == [[links[0]], [links[1]]], "forwarded %s" % events
