"""The newcomer's first run: scripts/run-built.sh (what scripts/run.sh runs
after its build) reaches the app screen through "Continue In Browser" on a
desktop with no web browser of its own, as the user it is run by."""
import os

from harness import BUILD, ROOT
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
