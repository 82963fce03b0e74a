"""Signing in through the browser with the real program and the stand-in
service, the session kept in the keyring across runs, and screenshots of the
sign-in and app screens in both themes (kept in e2e/artifacts/screenshots)."""
import json
import time
import urllib.parse

from harness import http, quit_from_tray, wait_until
from screens import THEMES, background, click, colours_in, keep_screenshot, screen, use_theme, wait_screen
from signin_helpers import files_holding, follow_connect_link, pkce_challenge, saved_local_storage

KEY = "bf_desktop_auth_v2"
# The stand-in's and the driver's logs hold the tokens by design.
NOT_OURS = ("service.log", "driver-")


def requests_to(desktop, path):
    return [r for r in desktop.service_requests() if r["path"] == path]


def bearers(desktop):
    """The access tokens the program sent, in order."""
    out = []
    for r in desktop.service_requests():
        for name, value in r["headers"].items():
            if name.lower() == "authorization" and value.startswith("Bearer "):
                out.append(value[len("Bearer "):])
    return out


def local_storage(program):
    return program.execute("""
      const out = {};
      for (let i = 0; i < localStorage.length; i++) out[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
      return out;""")


def check_screenshot(program, name, theme):
    # The corner is the page's background in the theme; the rest is not blank.
    def looks_right(shot):
        width, height, pixel = shot
        return pixel(width - 3, height - 3) == THEMES[theme] and len(colours_in(shot)) >= 8
    shot = keep_screenshot(program, name, looks_right)
    width, height, pixel = shot
    assert (width, height) == (1100, 750), "%s: screenshot size %dx%d" % (name, width, height)
    assert looks_right(shot), (
        "%s: corner pixel %s and %d colours, expected the %s screen"
            % (name, pixel(width - 3, height - 3), len(colours_in(shot)), theme))


def test_browser_sign_in_and_session_restored_from_the_keyring(desktop, keyring):
    p = desktop.launch()
    wait_screen(p, "auth")
    for theme in ("dark", "light"):
        use_theme(p, theme)
        wait_screen(p, "auth")
        assert background(p) == THEMES[theme], "sign-in background %s in the %s theme" % (background(p), theme)
        check_screenshot(p, "sign-in-%s" % theme, theme)

    # The page starts the challenge and hands the connect link to the browser.
    click(p, "#auth-submit")
    links = wait_until(lambda: desktop.opened_links(), 10, message="a link handed to the browser")
    assert len(links) == 1 and links[0].startswith(desktop.service_url + "/app/auth/desktop/connect?"), (
        "links handed to the browser: %s" % links)
    starts = requests_to(desktop, "/app/auth/desktop/start")
    assert len(starts) == 1, "%d start requests" % len(starts)
    start = json.loads(starts[0]["body"])
    assert start["redirect_uri"] == "corvane://auth/callback" and start["platform"] == "linux", (
        "start request %s" % start)
    assert len(start["state"]) == 32 and len(start["code_challenge"]) == 43, "state or challenge %s" % start
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(links[0]).query)
    assert query["state"] == [start["state"]], "the connect link's state %s" % query
    status = p.execute("return document.getElementById('auth-status').textContent")
    assert status == "Browser opened. Approve login there, then return to desktop.", "status %r" % status

    # The browser approves and hands the callback link to a second launch.
    callback = follow_connect_link(links[0])
    assert callback.startswith("corvane://auth/callback?"), "the browser was sent to %r" % callback
    code, err = desktop.second_launch([callback])
    assert code == 0, "the second launch ended with %s: %s" % (code, err[-2000:])
    wait_screen(p, "app")

    exchanges = requests_to(desktop, "/app/auth/desktop/exchange")
    assert len(exchanges) == 1, "%d exchange requests" % len(exchanges)
    exchange = json.loads(exchanges[0]["body"])
    assert exchange["challenge_id"] == "fake-challenge-1" and exchange["code"] == "fake-code-1", (
        "exchange request %s" % exchange)
    assert pkce_challenge(exchange["code_verifier"]) == start["code_challenge"], (
        "the verifier does not match the challenge sent at the start")
    # The native side holds the new session: the agent list went with its token.
    wait_until(lambda: "fake-access-1" in bearers(desktop), 10, message="a request with the new access token")

    # The session record is in the keyring, not in local storage.
    text = wait_until(lambda: p.invoke("plugin:store|get", {"key": KEY}), 10, message="the stored session")
    record = json.loads(text)
    assert (record["accessToken"], record["refreshToken"], record["user"]) == (
        "fake-access-1", "fake-refresh-1", {"email": "demo@corvane.test"}), "record %s" % record
    assert record["accessTokenExpiresAt"] == 4070912400000, "access expiry %s" % record["accessTokenExpiresAt"]
    assert not p.log_lines("Protected store unavailable"), "the store fell back to memory"
    stored = local_storage(p)
    assert KEY not in stored and not any("fake-refresh" in v for v in stored.values()), (
        "the session is in local storage: %s" % stored)
    check_screenshot(p, "app-light", "light")

    # The browser handing over the same link again changes nothing.
    desktop.second_launch([callback])
    p.wait_events("bf-deep-link-forwarded", 2)
    time.sleep(0.5)
    assert len(requests_to(desktop, "/app/auth/desktop/exchange")) == 1, "the same callback was exchanged twice"
    assert screen(p) == "app", "the app screen went away on a repeated callback"

    # The theme for the next run, chosen as a user does: the header's theme
    # button steps through the modes (and keeps the choice on the account).
    for _ in range(3):
        if p.execute("return document.documentElement.dataset.theme") == "dark":
            break
        click(p, "#theme-toggle")
        time.sleep(0.3)
    assert p.execute("return localStorage.getItem('cv_theme')") == "dark", "the theme button did not reach dark"

    # Next run: dark theme, restored from the keyring without signing in.
    wait_until(lambda: saved_local_storage(desktop).get("cv_theme") == "dark", 10, message="the theme on disk")
    # The account's copy too: the next start takes the account's theme over
    # the local one, so quitting before that save lands would start light.
    def account_theme():
        posts = [r for r in requests_to(desktop, "/app/settings/theme") if r["method"] == "POST"]
        return posts and json.loads(posts[-1]["body"]).get("preset")
    wait_until(lambda: account_theme() == "dark", 10, message="the theme on the account (%s)" % account_theme())
    quit_from_tray(desktop, p)
    http("POST", desktop.service_url + "/__fake/clear", {})
    again = desktop.launch()
    wait_screen(again, "app")
    assert again.execute("return document.documentElement.dataset.theme") == "dark", "the theme was not kept"
    assert background(again) == THEMES["dark"], "app background %s" % (background(again),)
    wait_until(lambda: bearers(desktop), 10, message="a request after the restart")
    assert set(bearers(desktop)) == {"fake-access-1"}, "the restored run sent %s" % bearers(desktop)
    paths = [r["path"] for r in desktop.service_requests()]
    assert "/app/auth/desktop/exchange" not in paths and "/app/auth/desktop/start" not in paths, (
        "the restored run signed in again: %s" % paths)
    assert again.invoke("plugin:store|get", {"key": KEY}) == text, "the stored record changed"
    assert KEY not in local_storage(again), "the session is in local storage after the restart"
    check_screenshot(again, "app-dark", "dark")

    quit_from_tray(desktop, again)
    saved = saved_local_storage(desktop)
    assert saved.get("cv_theme") == "dark" and KEY not in saved, "local storage on disk: %s" % sorted(saved)
    leaks = files_holding(desktop.dir, ["fake-access-1", "fake-refresh-1"], skip=NOT_OURS)
    assert not leaks, "the tokens are in clear text in %s" % leaks


def test_session_left_in_local_storage_moves_to_the_keyring(desktop, keyring):
    p = desktop.launch()
    wait_screen(p, "auth")
    # What an earlier version left in plain local storage.
    legacy = json.dumps({"v": 3, "accessToken": "legacy-access", "refreshToken": "legacy-refresh",
                         "accessTokenExpiresAt": 4070912400000, "refreshTokenExpiresAt": 4073500800000,
                         "user": {"email": "old@corvane.test"}})
    p.execute("localStorage.setItem(arguments[0], arguments[1])", KEY, legacy)
    # (The web view writes local storage a moment later; a Quit at once can lose it.)
    wait_until(lambda: saved_local_storage(desktop).get(KEY) == legacy, 10, message="the plain record on disk")
    quit_from_tray(desktop, p)

    again = desktop.launch()
    wait_screen(again, "app")
    assert KEY not in local_storage(again), "the record stayed in local storage"
    wait_until(lambda: again.invoke("plugin:store|get", {"key": KEY}) == legacy, 10,
               message="the record in the keyring")
    wait_until(lambda: "legacy-access" in bearers(desktop), 10, message="a request with the moved session's token")
    wait_until(lambda: KEY not in saved_local_storage(desktop), 10, message="the removal from local storage on disk")
