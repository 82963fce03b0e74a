"""The desktop shell as a whole program: window, page, bridge, close-to-tray,
shortcut, second launch, tray and the protected store."""
import json
import os
import time

from harness import APP_ID, BridgeError, Desktop, check, click_tray_item, wait_until, tray_menu


def expect_rejection(program, cmd, args=None):
    try:
        value = program.invoke(cmd, args)
    except BridgeError as e:
        return str(e)
    raise AssertionError("%s was answered with %r, expected a rejection" % (cmd, value))


def test_window_page_and_app_info():
    with Desktop("window") as d:
        p = d.launch()
        # The window: title, size, centred, not smaller than 800x600.
        check(p.x_window() is not None, "no visible window titled 'Corvane Desktop'")
        rect = p.window_rect()
        check((rect["width"], rect["height"]) == (1100, 750), "window size %s" % rect)
        check(abs(rect["x"] - (1600 - 1100) // 2) <= 2 and abs(rect["y"] - (1000 - 750) // 2) <= 2,
              "window not centred: %s" % rect)
        p.wd("POST", "/window/rect", {"width": 500, "height": 400})
        time.sleep(0.3)
        rect = p.window_rect()
        check(rect["width"] >= 800 and rect["height"] >= 600, "window shrank below 800x600: %s" % rect)
        # The page: embedded, secure.
        page = p.execute("return [location.href, isSecureContext, typeof crypto.subtle]")
        check(page == ["corvane-app://localhost/index.html", True, "object"], "page %s" % page)
        info = p.invoke("get_app_info")
        check(info["version"] == "0.3.16" and info["platform"] == "linux" and info["arch"] == "x86_64",
              "get_app_info %s" % info)
        check(info["base_url"] == d.service_url, "base_url %s" % info)
        # An unknown name and a bad argument reject with the program's texts.
        check(expect_rejection(p, "no_such_command") == "Command no_such_command not found", "unknown command")
        check(expect_rejection(p, "set_agent_unread", {"count": "x"}).startswith(
            "invalid args `count` for command `set_agent_unread`"), "argument error")
        # Files missing from the embedded set are not found.
        status = p.execute_async("fetch('/assets/no-such-file.js').then(r => done(r.status), e => done(String(e)))")
        check(status == 404, "missing asset answered %r" % status)


def test_bridge_refuses_other_frames_links_and_refused_plugins():
    with Desktop("bridge") as d:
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
        d.service_reply("GET", "/e2e/probe", 200, probe, "text/html")
        d.service_reply("GET", "/e2e/remote", 200, "<!doctype html><title>remote</title>remote page", "text/html")
        p = d.launch()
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
          setTimeout(() => done(got), 8000);""", d.service_url + "/e2e/probe")
        for way in ("direct", "bypass"):
            text = results.get(way, "")
            check(text.startswith("refused") or text == "no bridge",
                  "a frame of another origin reached the bridge (%s): %r" % (way, text))
        check("Bridge message refused" in p.log() or results.get("bypass") == "no bridge",
              "the native side did not refuse the frame's message")

        # A link to a remote page opens in the default browser; the page stays.
        remote = d.service_url + "/e2e/remote"
        p.execute("""const a = document.createElement('a'); a.id = 'e2e-link'; a.href = arguments[0];
                     a.textContent = 'remote'; a.style = 'position:fixed;top:0;left:0;z-index:99999;font-size:40px';
                     document.body.appendChild(a);""", remote)
        link = p.wd("POST", "/element", {"using": "css selector", "value": "#e2e-link"})
        p.wd("POST", "/element/%s/click" % list(link.values())[0], {})
        wait_until(lambda: remote in d.opened_links(), 10, message="the link in the default browser")
        # A script navigation to a remote page is refused outright.
        p.execute("location.href = arguments[0]", remote)
        time.sleep(1.0)
        check(p.execute("return location.href") == "corvane-app://localhost/index.html", "the page was replaced")
        check(d.opened_links().count(remote) == 1, "the script navigation opened the browser")
        # New windows are never made.
        check(p.execute("return window.open(arguments[0]) === null", remote), "window.open made a window")

        # The bridge survives garbage collection of its handler object.
        p.execute("for (let i = 0; i < 40; i++) { const a = new Array(1e6).fill(i); a.length = 0; }")
        check(p.invoke("get_app_info")["platform"] == "linux", "the bridge after a collection")

        # The capability grant: clipboard and global shortcuts are refused,
        # named commands still work.
        for cmd in ("plugin:clipboard-manager|write_text", "plugin:global-shortcut|register"):
            text = expect_rejection(p, cmd, {"text": "secret"})
            check("not allowed" in text, "%s rejection %r" % (cmd, text))
        text = expect_rejection(p, "plugin:fs|read_text_file", {"path": "/etc/passwd"})
        check("not supported" in text, "fs read rejection %r" % text)
        check(p.invoke("plugin:event|listen", {"event": "quick-invoke"}) is None, "event listen")
        check(p.invoke("plugin:notification|is_permission_granted") is True, "notification permission")
        check(p.invoke("get_app_info")["version"] == "0.3.16", "get_app_info after the refusals")
        # shell open: web and mail links only.
        check(p.invoke("plugin:shell|open", {"path": "mailto:someone@example.com"}) is None, "mailto")
        text = expect_rejection(p, "plugin:shell|open", {"path": "file:///etc/passwd"})
        check("only http, https and mailto" in text, "file link rejection %r" % text)
        wait_until(lambda: "mailto:someone@example.com" in d.opened_links(), 10, message="mailto opened")
        check(not any(l.startswith("file:") for l in d.opened_links()), "a file link was opened")


def test_close_hides_and_shows_the_notice_once():
    with Desktop("close") as d:
        p = d.launch()
        marker = os.path.join(d.data_dir(), "tray-hint-shown")
        check(not os.path.exists(marker), "marker before the first close")
        p.request_close()
        wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
        wait_until(lambda: os.path.exists(marker), 5, message="the marker")
        with open(marker, "rb") as f:
            check(f.read() == b"1", "marker content")
        notice = {"app": "Corvane Desktop", "summary": "Corvane is still running",
                  "body": "Corvane keeps running — right-click the tray icon to quit."}
        wait_until(lambda: d.notifications() == [notice], 5, message="the notice")
        check(p.proc.poll() is None, "the program ended on close")
        # Shown again from the tray, closed again: hidden, no second notice.
        click_tray_item(d, "Show Corvane")
        wait_until(lambda: p.x_window() is not None, 10, message="the window to show again")
        p.request_close()
        wait_until(lambda: p.x_window() is None, 10, message="the window to hide again")
        time.sleep(1.0)
        check(d.notifications() == [notice], "notices %s" % d.notifications())


def test_existing_empty_marker_suppresses_the_notice():
    with Desktop("marker") as d:
        os.makedirs(d.data_dir(), exist_ok=True)
        open(os.path.join(d.data_dir(), "tray-hint-shown"), "w").close()
        p = d.launch()
        p.request_close()
        wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
        time.sleep(1.0)
        check(d.notifications() == [], "the notice was shown despite the marker")
        with open(os.path.join(d.data_dir(), "tray-hint-shown"), "rb") as f:
            check(f.read() == b"", "the marker was rewritten")


def test_quick_invoke_shortcut_once_per_press():
    with Desktop("shortcut") as d:
        p = d.launch()
        check(p.log_lines("Global shortcuts registered"), "the shortcut was not registered")
        d.xdotool("key", "ctrl+shift+c")
        p.wait_events("quick-invoke", 1)
        d.xdotool("key", "ctrl+shift+c")
        p.wait_events("quick-invoke", 2)
        time.sleep(0.5)
        events = p.events("quick-invoke")
        check(len(events) == 2, "quick-invoke %d times for two presses" % len(events))
        check(all(e["payload"] is None for e in events), "payload %s" % events)
        check(len(p.log_lines("Quick invoke shortcut triggered")) == 2, "log lines")


def test_second_launch_forwards_links_and_paths_in_order():
    with Desktop("second") as d:
        p = d.launch()
        p.request_close()
        wait_until(lambda: p.x_window() is None, 10, message="the window to hide")
        code, err = d.second_launch(["corvane://auth/callback?code=abc&state=xyz",
                                     "brindlefox://vaultry/upload?paths=%2Ftmp%2Fz",
                                     "--vaultry-upload", "a", "b", "-x", "c"])
        check(code == 0, "the second process ended with %s: %s" % (code, err[-2000:]))
        check("Corvane Desktop ready" not in err, "the second process started a program of its own")
        p.wait_events("bf-vaultry-cli-upload", 1)
        names = [e["event"] for e in p.events() if e["event"].startswith("bf-")]
        check(names == ["bf-deep-link-forwarded", "bf-vaultry-deep-link", "bf-vaultry-cli-upload"],
              "events %s" % names)
        payloads = {e["event"]: e["payload"] for e in p.events()}
        check(payloads["bf-deep-link-forwarded"] == ["corvane://auth/callback?code=abc&state=xyz"], "sign-in link")
        check(payloads["bf-vaultry-deep-link"] == ["brindlefox://vaultry/upload?paths=%2Ftmp%2Fz"], "upload link")
        check(payloads["bf-vaultry-cli-upload"] == ["a", "b"], "paths %s" % payloads["bf-vaultry-cli-upload"])
        check(p.log_lines("Secondary launch intercepted with argv: ["), "the second launch was not logged")
        check("code=abc" not in p.log(), "the sign-in code is in the log")
        check(p.log_lines("CLI --vaultry-upload forwarded 2 paths"), "count line")
        # The window came back.
        wait_until(lambda: p.x_window() is not None, 10, message="the window to show")


def test_first_launch_upload_paths_and_deep_link():
    with Desktop("first") as d:
        link = "corvane://auth/callback?code=first"
        p = d.launch([link, "--vaultry-upload", "/tmp/one", "/tmp/two words", "/tmp/three"])
        check(p.log_lines("Initial launch with --vaultry-upload: 3 paths"), "count line")
        events = p.wait_events("bf-vaultry-cli-upload", 1, 10)
        check(events[0]["payload"] == ["/tmp/one", "/tmp/two words", "/tmp/three"], "paths %s" % events)
        delay = events[0]["at"] / 1000.0 - p.log_time("Corvane Desktop ready")
        check(1.3 <= delay <= 3.0, "the paths arrived %.2f s after start-up" % delay)
        check(not p.events("bf-deep-link-forwarded") and not p.events("bf-vaultry-deep-link"),
              "a first launch forwarded links")
        check(p.invoke("plugin:deep-link|get_current") == [link], "get_current")


def test_no_deep_link_and_automation_refused_without_the_flag():
    with Desktop("noflag") as d:
        p = d.launch()
        check(p.invoke("plugin:deep-link|get_current") is None, "get_current without a link")
        p.close()
        plain = d.launch(automation=False)
        try:
            plain.connect(timeout=5)
        except AssertionError:
            pass
        else:
            raise AssertionError("a WebDriver session drove the program started without --automation")
        check(plain.proc.poll() is None, "the program ended")


def test_tray_menu_show_and_quit():
    with Desktop("tray") as d:
        p = d.launch()
        check(not p.log_lines("Failed to setup system tray"), "tray set-up failed:\n" + p.log())
        items, _ = wait_until(lambda: tray_menu(d)[0] and tray_menu(d), 10, message="the tray menu on the bus")
        check(list(items) == ["Show Corvane", "Quit"], "menu %s" % list(items))
        # A background task is still waiting (the upload notice) while Quit ends the process.
        click_tray_item(d, "Quit")
        check(p.wait_exit(10) == 0, "Quit ended the program with %s" % p.proc.returncode)


def test_quit_while_a_background_task_waits():
    with Desktop("quitwait") as d:
        p = d.launch(["--vaultry-upload", "/tmp/x"], wait_ready=True)
        click_tray_item(d, "Quit")
        check(p.wait_exit(10) == 0, "exit code %s" % p.proc.returncode)


def test_protected_store_in_the_keyring():
    with Desktop("keyring", keyring=True) as d:
        p = d.launch()
        check(p.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) is None, "empty store")
        record = json.dumps({"access_token": "tok", "refresh_token": "ref"})
        check(p.invoke("plugin:store|set", {"key": "bf_desktop_auth_v2", "value": record}) is None, "set")
        check(p.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) == record, "get after set")
        check(not p.log_lines("Protected store unavailable"), "fell back with a keyring present")
        click_tray_item(d, "Quit")
        p.wait_exit(10)
        # Kept across runs, and nothing of it in a file of ours.
        again = d.launch()
        check(again.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) == record, "get after restart")
        for root, _, files in os.walk(d.path("data", APP_ID)):
            for name in files:
                with open(os.path.join(root, name), "rb") as f:
                    check(b"refresh_token" not in f.read(), "the record is in clear text in %s" % name)
        check(again.invoke("plugin:store|delete", {"key": "bf_desktop_auth_v2"}) is None, "delete")
        check(again.invoke("plugin:store|get", {"key": "bf_desktop_auth_v2"}) is None, "get after delete")


def test_protected_store_without_a_secret_service_lives_in_memory():
    with Desktop("nokeyring") as d:
        p = d.launch()
        check(p.invoke("plugin:store|set", {"key": "k", "value": "v"}) is None, "set")
        check(p.invoke("plugin:store|get", {"key": "k"}) == "v", "get")
        check(p.log_lines("Protected store unavailable"), "no warning about the memory-only store")
        click_tray_item(d, "Quit")
        p.wait_exit(10)
        again = d.launch()
        check(again.invoke("plugin:store|get", {"key": "k"}) is None, "the value outlived the run")


def test_files_dropped_on_the_window_reach_the_page():
    import subprocess
    with Desktop("drop") as d:
        p = d.launch()
        files = [d.path("a file.txt"), d.path("b.txt")]
        for f in files:
            with open(f, "w") as out:
                out.write("x")
        # A drag source at the top left, outside the centred window.
        src = d._spawn(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "drag_source.py"), "10", "10"]
                       + files, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        check(src.stdout.readline().strip() == "ready", "the drag source did not start")
        time.sleep(0.3)
        rect = p.window_rect()
        cx, cy = rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2
        for step in (["mousemove", "60", "50"], ["mousedown", "1"], ["mousemove", "80", "70"],
                     ["mousemove", "200", "200"], ["mousemove", str(cx - 10), str(cy)], ["mousemove", str(cx), str(cy)],
                     ["mouseup", "1"]):
            d.xdotool(*step)
            time.sleep(0.2)
        events = p.wait_events("file-drop", 1, 10)
        check(events[0]["payload"] == {"paths": files}, "file-drop %s" % events)
        time.sleep(0.5)
        check(p.execute("return location.href") == "corvane-app://localhost/index.html", "the drop replaced the page")
        check(len(p.events("file-drop")) == 1, "one drop, several events")


def test_installed_scheme_handler_reaches_the_running_program():
    import subprocess
    from harness import BUILD
    with Desktop("install") as d:
        prefix = d.path("prefix")
        r = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], capture_output=True, text=True,
                           timeout=120)
        check(r.returncode == 0, "install failed: " + r.stdout[-1500:] + r.stderr[-1500:])
        desktop_file = os.path.join(prefix, "share", "applications", APP_ID + ".desktop")
        with open(desktop_file) as f:
            entry = f.read()
        check("MimeType=x-scheme-handler/corvane;x-scheme-handler/brindlefox;" in entry, entry)
        check("Exec=%s/bin/corvane-desktop %%U" % prefix in entry, entry)
        for size in ("32x32", "128x128", "256x256"):
            check(os.path.exists(os.path.join(prefix, "share", "icons", "hicolor", size, "apps", APP_ID + ".png")),
                  "no %s icon" % size)
        d.env["XDG_DATA_DIRS"] = os.path.join(prefix, "share") + ":" + d.env["XDG_DATA_DIRS"]
        p = d.launch()
        links = ["corvane://auth/callback?code=one", "brindlefox://auth/callback?code=two"]
        for link in links:
            r = d.run(["gio", "open", link])
            check(r.returncode == 0, "gio open %s: %s" % (link, r.stderr))
        events = p.wait_events("bf-deep-link-forwarded", 2, 20)
        check([e["payload"] for e in events] == [[links[0]], [links[1]]], "forwarded %s" % events)
