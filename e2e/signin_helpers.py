"""What the sign-in tests need on top of the harness: the browser's part of
the sign-in, and what reached the disk (local storage as the next run finds
it, secrets left in clear text)."""
import base64
import hashlib
import http.client
import os
import shutil
import sqlite3
import tempfile
import urllib.parse

from harness import APP_ID, check, wait_until
from screens import click, wait_screen


# -- the browser's part of the sign-in ------------------------------------------------
def follow_connect_link(url):
    """Opens the connect link as the browser would and returns where it sends
    the user: the program's callback link."""
    parts = urllib.parse.urlsplit(url)
    conn = http.client.HTTPConnection(parts.hostname, parts.port, timeout=10)
    try:
        conn.request("GET", parts.path + ("?" + parts.query if parts.query else ""))
        r = conn.getresponse()
        r.read()
        check(r.status in (301, 302, 303, 307), "the connect link answered %s" % r.status)
        return r.getheader("Location")
    finally:
        conn.close()


def sign_in(desktop, program):
    """Signs the program in through the stand-in's browser sign-in, as a user
    would: the page's button, the browser's approval, the callback link
    handed to a second launch. Returns once the app screen shows."""
    wait_screen(program, "auth")
    before = len(desktop.opened_links())
    click(program, "#auth-submit")
    links = wait_until(lambda: desktop.opened_links()[before:], 10, message="the connect link handed to the browser")
    code, err = desktop.second_launch([follow_connect_link(links[0])])
    check(code == 0, "the second launch ended with %s: %s" % (code, err[-2000:]))
    wait_screen(program, "app")


def pkce_challenge(verifier):
    """The S256 challenge of a proof-key verifier."""
    digest = hashlib.sha256(verifier.encode()).digest()
    return base64.urlsafe_b64encode(digest).decode().rstrip("=")


# -- secrets on disk -------------------------------------------------------------------
def files_holding(root, secrets, skip=()):
    """The files under `root` that hold any of `secrets` in clear text (UTF-8 or UTF-16)."""
    found = []
    for folder, _, files in os.walk(root):
        for name in files:
            path = os.path.join(folder, name)
            if any(s in path for s in skip) or os.path.islink(path) or not os.path.isfile(path):
                continue
            try:
                with open(path, "rb") as f:
                    content = f.read()
            except OSError:
                continue
            # Web storage keeps its text as UTF-16.
            if any(s.encode(code) in content for s in secrets for code in ("utf-8", "utf-16-le")):
                found.append(os.path.relpath(path, root))
    return found


def saved_local_storage(desktop):
    """The page's local storage as the program left it on disk: {key: value}.
    Read from a copy of the web view's database with its write-ahead log,
    so it is what the next run will find."""
    db = desktop.path("data", APP_ID, "webview", "localstorage", "corvane-app_localhost_0.localstorage")
    if not os.path.exists(db):
        return {}
    with tempfile.TemporaryDirectory() as tmp:
        copy = os.path.join(tmp, "copy.db")
        shutil.copy(db, copy)
        if os.path.exists(db + "-wal"):
            shutil.copy(db + "-wal", copy + "-wal")
        conn = sqlite3.connect(copy)
        try:
            rows = conn.execute("SELECT key, value FROM ItemTable").fetchall()
        except sqlite3.OperationalError:  # no table yet: nothing stored
            rows = []
        finally:
            conn.close()
    return {k: v.decode("utf-16-le") if isinstance(v, bytes) else v for k, v in rows}


# -- a signed-in program without the browser round ---------------------------------------
SIGNED_IN_RECORD = {"v": 3, "accessToken": "e2e-access", "refreshToken": "e2e-refresh",
                    "accessTokenExpiresAt": 4070912400000, "refreshTokenExpiresAt": 4073500800000,
                    "user": {"email": "demo@corvane.test"}}


def launch_signed_in(desktop, local_storage=None):
    """Launches the program with a stored session (in the protected store) and
    the given local-storage settings, and waits for the app screen."""
    import json
    from screens import wait_screen
    p = desktop.launch()
    wait_screen(p, "auth")
    p.invoke("plugin:store|set", {"key": "bf_desktop_auth_v2", "value": json.dumps(SIGNED_IN_RECORD)})
    for key, value in (local_storage or {}).items():
        p.execute("localStorage.setItem(arguments[0], arguments[1])", key, value)
    p.driver.refresh()
    p.record_events()
    wait_screen(p, "app")
    return p
