"""The Computer panel in the real program against the stand-in: the navigator
item shows once the service confirms a computer, the remote frame loads the
stand-in's computer page, every way that page tries to reach the program's
bridge is refused (and nothing it asked for happens), the busy pill follows
the service, and "Turn off" pauses the computer; screenshots of the panel
waking and loaded in both themes (kept in e2e/artifacts/screenshots)."""
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import http, wait_until
from screens import THEMES, both_themes, click, keep_screenshot, sign_in

ESCAPED = "/escaped-from-the-frame"
STORED_TITLE = "written-from-the-frame"
REFUSED = "Refused: the bridge answers only the top frame"


def computer(d, **settings):
    if settings:
        http("POST", d.service_url + "/__fake/computer", settings)
    return http("GET", d.service_url + "/__fake/computer/reports")


def shown(p, element_id):
    return p.execute("const el = document.getElementById(arguments[0]);"
                     " return !!el && !el.classList.contains('hidden') && el.getClientRects().length > 0", element_id)


def frame_state(p):
    """The state the remote computer's own page shows, read inside the frame
    (None while there is no frame to read)."""
    try:
        p.driver.switch_to.frame(p.driver.find_element(By.CSS_SELECTOR, "#computer-frame-host iframe"))
        return p.execute("const el = document.getElementById('state'); return el ? el.textContent : null")
    except WebDriverException:
        return None
    finally:
        p.driver.switch_to.default_content()


def open_computer(p):
    wait_until(lambda: shown(p, "sidebar-item-computer"), 15, message="the Computer item in the navigator")
    if p.execute("return !document.getElementById('computer-tab-host')"):
        click(p, "#sidebar-item-computer")
    wait_until(lambda: p.execute("return document.querySelectorAll('#computer-frame-host iframe').length") == 1
               and not shown(p, "computer-loading"), 15, message="the remote frame to load")
    wait_until(lambda: frame_state(p) == "Ready", 10, message="the remote computer to be ready")


def open_waking(p):
    """The panel while the service is still waking the computer."""
    wait_until(lambda: shown(p, "sidebar-item-computer"), 15, message="the Computer item in the navigator")
    click(p, "#sidebar-item-computer")
    wait_until(lambda: shown(p, "computer-loading"), 5, message="the loading overlay")
    # The spinner held still, so that two shots in a row can be the same.
    p.execute("document.getAnimations().forEach((a) => { a.pause(); a.currentTime = 250; })")


def probes_done(d, count):
    reports = computer(d)["reports"]
    return len([r for r in reports if r["probe"] == "done"]) >= count and reports


def test_computer_panel_frame_is_kept_from_the_bridge_and_turns_off(desktop, keyring):
    d = desktop
    p = d.launch()
    sign_in(p)
    open_computer(p)
    assert p.execute("return document.querySelector('#computer-frame-host iframe').getAttribute('sandbox')") == (
        "allow-scripts allow-same-origin allow-forms allow-popups")
    src = p.execute("return document.querySelector('#computer-frame-host iframe').src")
    assert src == d.service_url + "/computer/view?session=cs-1", src

    # The frame's page tried the bridge: refused every way, natively too.
    reports = wait_until(lambda: probes_done(d, 1), 15, message="the frame page's bridge probes")
    outcomes = {r["probe"]: (r["outcome"], r["detail"]) for r in reports}
    for probe in ("guarded", "blank frame", "prototype plugin:shell|open", "prototype pages_request"):
        assert outcomes[probe][0] == "refused" and outcomes[probe][1].startswith(REFUSED), outcomes
    # The handler's own postMessage reaches the program, which refuses it.
    assert outcomes["prototype pages_request"][1] == REFUSED + " of the program's own page", outcomes
    assert outcomes["parent"][0] == "refused", outcomes
    assert p.log_lines("Bridge message refused"), "the program logged no refused bridge message"
    assert not [link for link in d.opened_links() if ESCAPED in link], d.opened_links()
    assert not [r for r in d.service_requests() if r["path"] == "/app/pages" and STORED_TITLE in r["body"]]
    assert p.execute("return location.href").startswith("corvane-app://localhost/")

    # The busy pill follows the status poll; the keep-alive went out at once.
    computer(d, busy=True)
    wait_until(lambda: shown(p, "computer-busy"), 10, message="the busy pill")
    keep_screenshot(p, "computer-busy", lambda shot: True)
    computer(d, busy=False)
    wait_until(lambda: not shown(p, "computer-busy"), 10, message="the busy pill to go")
    assert computer(d)["keepalives"] >= 1

    # Full screen: the web view's own, left by the button or by Escape (the
    # web view leaves it and the controls follow); refused, the full-window
    # fallback, which Escape leaves. Either way the heading text goes and the
    # frame fills the height.
    def is_fs():
        return p.execute("return document.getElementById('computer-tab-host').classList.contains('computer-is-fs')")

    def fs_title():
        return p.execute("return document.getElementById('computer-fs-btn').title")

    click(p, "#computer-fs-btn")
    wait_until(is_fs, 5, message="full screen")
    assert fs_title() == "Exit fullscreen" and p.execute("return document.fullscreenElement.id") == "computer-tab-host"
    keep_screenshot(p, "computer-fullscreen", lambda shot: True)
    click(p, "#computer-fs-btn")
    wait_until(lambda: not is_fs(), 5, message="full screen left by the button")
    assert fs_title() == "Fullscreen"
    click(p, "#computer-fs-btn")
    wait_until(is_fs, 5, message="full screen again")
    ActionChains(p.driver).send_keys(Keys.ESCAPE).perform()
    wait_until(lambda: not is_fs() and fs_title() == "Fullscreen", 5, message="full screen left by Escape")
    p.execute("Element.prototype.requestFullscreen = function () { return Promise.reject(new Error('refused')); }")
    click(p, "#computer-fs-btn")
    wait_until(lambda: p.execute("return document.getElementById('computer-tab-host').classList.contains('computer-css-fs')"),
               5, message="the full-window fallback")
    assert is_fs() and fs_title() == "Exit fullscreen" and not p.execute("return document.fullscreenElement")
    ActionChains(p.driver).send_keys(Keys.ESCAPE).perform()
    wait_until(lambda: not is_fs(), 5, message="the fallback left by Escape")

    shots = both_themes(p, "computer-panel", show=open_computer)
    for theme, (width, height, pixel) in shots.items():
        assert pixel(width - 3, height - 3) == THEMES[theme], "%s corner %s" % (theme, pixel(width - 3, height - 3))
    # Every load of the frame probed again, and was refused again.
    reports = wait_until(lambda: probes_done(d, 3), 15, message="the probes of the reloaded frames")
    assert all(r["outcome"] in ("refused", "done") for r in reports), reports

    computer(d, session_delay_ms=6000)
    both_themes(p, "computer-waking", show=open_waking)
    text = p.execute("return document.getElementById('computer-loading').textContent")
    assert text == "Waking your Computer…", text
    computer(d, session_delay_ms=0)
    # The slow wakes the reloads left behind are answered before going on.
    wait_until(lambda: computer(d)["waking"] == 0, 15, message="the slow wakes to be answered")

    # Turn off pauses the computer; leaving the panel afterwards closes nothing more.
    p.execute("window.switchPanel('pages')")
    open_computer(p)
    before = len(computer(d)["closes"])
    click(p, "#computer-power-btn")
    wait_until(lambda: len(computer(d)["closes"]) == before + 1, 10, message="the close call")
    assert computer(d)["closes"][-1]["pause"] is True and computer(d)["state"] == "off"
    paused = [r for r in d.service_requests() if r["path"] == "/app/computer/close" and r["query"] == "pause=1"]
    assert len(paused) == 1, [r for r in d.service_requests() if r["path"] == "/app/computer/close"]
    message = p.execute("return document.querySelector('#computer-frame-host .computer-message p').textContent")
    assert message == ("Your Computer is turned off. Turn it back on whenever you need it — your sessions are saved."), message
    assert shown(p, "computer-turnon-btn") and not shown(p, "computer-power-btn") and not shown(p, "computer-busy")
    keep_screenshot(p, "computer-turned-off-light", lambda shot: True)
    p.execute("window.switchPanel('pages')")
    wait_until(lambda: p.execute("return !document.getElementById('computer-tab-host')"), 5,
               message="the pages panel")
    assert len(computer(d)["closes"]) == before + 1, computer(d)["closes"]

    # Turned on again while the service cannot wake it: one silent retry,
    # then "Retry", which brings the computer up once the service can.
    p.execute("window.switchPanel('computer')")
    open_computer(p)
    click(p, "#computer-power-btn")
    wait_until(lambda: shown(p, "computer-turnon-btn"), 10, message="the Turn on button")
    computer(d, fail_sessions=2)
    sessions = len([r for r in d.service_requests() if r["path"] == "/app/computer/session"])
    click(p, "#computer-turnon-btn")
    wait_until(lambda: shown(p, "computer-retry-btn"), 10, message="the Retry button after two failed wakes")
    assert p.execute("return document.querySelector('#computer-frame-host .computer-message p').textContent") == (
        "Your Computer is taking a moment to wake up.")
    assert not shown(p, "computer-newtab-btn")
    keep_screenshot(p, "computer-wake-failed-light", lambda shot: True)
    assert len([r for r in d.service_requests() if r["path"] == "/app/computer/session"]) == sessions + 2
    click(p, "#computer-retry-btn")
    open_computer(p)
    assert shown(p, "computer-power-btn")
