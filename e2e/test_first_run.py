"""The newcomer's first run: scripts/run-built.sh (what scripts/run.sh runs
after its build) reaches the app screen through "Continue In Browser" on a
desktop with no web browser and no keyring of its own, as the user it is run
by; the run's browser approves connecting an app too, and scripts/quit.sh
ends the run from another terminal."""
import os
import subprocess

from harness import BUILD, ROOT, wait_until
from screens import THEMES, click, keep_screenshot, wait_screen


def test_run_script_signs_in_through_the_desktop_with_no_browser(folders, x_display, session_bus):
    # A new user's desktop: display and session bus, no keyring, no browser
    # the user chose (Debian's chromium, where installed, refuses to start as
    # root), nothing in the home folder; run-built.sh starts its own stand-in.
    env = folders.env
    env["BUILD_DIR"] = BUILD
    env["RUN_DESKTOP"] = folders.path("run-desktop")
    p = folders.launch(command=[os.path.join(ROOT, "scripts", "run-built.sh")])
    wait_screen(p, "auth")
    click(p, "#auth-submit")
    wait_screen(p, "app", 20)
    assert p.log_lines("Secondary launch intercepted"), (
        "the callback did not come through a second launch:\n" + p.log()[-2000:])
    shot = keep_screenshot(p, "first-run-app", lambda s: s[2](s[0] - 3, s[1] - 3) in THEMES.values())
    assert shot[:2] == (1100, 750), "screenshot size %s" % (shot[:2],)
    # The run brought a keyring of its own: the sign-in went into it, with no
    # prompt and no fall-back to memory.
    assert not p.log_lines("Protected store unavailable"), p.log()[-2000:]

    # Connecting an app: the run's browser approves it at the stand-in, which
    # sends it back to the program through a second launch.
    launches = len(p.log_lines("Secondary launch intercepted"))
    click(p, "#sidebar-apps-section .sidebar-label-btn")
    wait_until(lambda: p.query("return !!document.querySelector('[data-app-connect=\"github\"]')"), 10,
               message="the Connect button of GitHub")
    click(p, '[data-app-connect="github"]')
    wait_until(lambda: len(p.log_lines("Secondary launch intercepted")) > launches, 20,
               message="the return link through a second launch")
    click(p, '#main-content button[title="Refresh"]')
    wait_until(lambda: p.query(
        "const c = document.querySelector('#composio-toolkit-container [data-app-open=\"github\"]'); return !!c && c.classList.contains('connected')"),
        20, message="GitHub connected at the stand-in")

    # Quit from another terminal, which knows nothing of the run's bus.
    outside = {k: v for k, v in env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
    r = subprocess.run([os.path.join(ROOT, "scripts", "quit.sh")], env=outside, capture_output=True, text=True,
                       timeout=20)
    assert r.returncode == 0, r.stderr
    assert p.wait_exit(20) == 0, "the run ended with %s" % p.proc.returncode
    assert not os.path.exists(folders.path("run-desktop", "session-bus")), "the run's bus note is left behind"
