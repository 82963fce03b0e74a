"""What the sign-in tests need on top of the harness: the screens, the
browser's part of the sign-in, quitting, screenshots kept for review, and
what reached the disk (local storage as the next run finds it, secrets left
in clear text)."""
import base64
import hashlib
import http.client
import os
import shutil
import sqlite3
import struct
import tempfile
import time
import urllib.parse
import zlib

from harness import APP_ID, ARTIFACTS, check, click_tray_item, tray_menu, wait_until

SCREENSHOTS = os.path.join(ARTIFACTS, "screenshots")


# -- screens --------------------------------------------------------------------
def screen(program):
    """Which of the three screens shows: "loading", "auth", "app" (or a list when several do)."""
    shown = program.execute("""
      const names = {loading: 'loading', 'auth-screen': 'auth', 'app-screen': 'app'};
      return Object.keys(names).filter((id) => {
        const el = document.getElementById(id);
        return el && getComputedStyle(el).display !== 'none';
      }).map((id) => names[id]);""")
    return shown[0] if len(shown) == 1 else shown


def wait_screen(program, name, timeout=15):
    wait_until(lambda: screen(program) == name, timeout, message="the %s screen (showing %r)" % (name, screen(program)))


def click(program, selector):
    element = program.wd("POST", "/element", {"using": "css selector", "value": selector})
    program.wd("POST", "/element/%s/click" % list(element.values())[0], {})


def use_theme(program, mode):
    """Stores the theme choice as the page keeps it and reloads, so the page's
    pre-paint script applies it the way it does at start-up."""
    program.execute("localStorage.setItem('cv_theme', arguments[0])", mode)
    program.wd("POST", "/refresh", {})
    wait_until(lambda: program.execute("return document.readyState") == "complete"
               and program.execute("return document.documentElement.dataset.theme") == mode,
               15, message="the page to reload in the %s theme" % mode)
    program.record_events()


def background(program):
    """The page's background colour as (r, g, b)."""
    text = program.execute("return getComputedStyle(document.body).backgroundColor")
    return tuple(int(v) for v in text[text.index("(") + 1:text.index(")")].split(",")[:3])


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


def pkce_challenge(verifier):
    """The S256 challenge of a proof-key verifier."""
    digest = hashlib.sha256(verifier.encode()).digest()
    return base64.urlsafe_b64encode(digest).decode().rstrip("=")


# -- quitting -----------------------------------------------------------------------
def quit_from_tray(desktop, program):
    wait_until(lambda: tray_menu(desktop)[0], 10, message="the tray menu on the bus")
    click_tray_item(desktop, "Quit")
    check(program.wait_exit(10) == 0, "Quit ended the program with %s" % program.proc.returncode)


# -- screenshots ------------------------------------------------------------------------
def keep_screenshot(program, name, looks_right, timeout=10):
    """Takes screenshots of the web view until two in a row are the same and
    `looks_right(shot)` holds (the first frames after a change of screen, or
    while the web-font style sheet is still loading, can be older), and keeps
    the last one under e2e/artifacts/screenshots whatever it shows. Returns
    the decoded shot: (width, height, pixel(x, y) -> (r, g, b))."""
    os.makedirs(SCREENSHOTS, exist_ok=True)
    path = os.path.join(SCREENSHOTS, name + ".png")
    deadline = time.monotonic() + timeout
    previous = None
    while True:
        data = base64.b64decode(program.wd("GET", "/screenshot"))
        with open(path, "wb") as f:
            f.write(data)
        if data == previous:
            shot = decode_png(data)
            if looks_right(shot):
                return shot
        if time.monotonic() > deadline:
            return decode_png(data)
        previous = data
        time.sleep(0.25)


def decode_png(data):
    """A plain 8-bit RGB or RGBA PNG as (width, height, pixel function)."""
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    check(depth == 8 and colour in (2, 6), "unexpected PNG format (depth %d, colour type %d)" % (depth, colour))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        base = y * (stride + 1)
        kind, line = raw[base], bytearray(raw[base + 1:base + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line

    def pixel(x, y):
        return tuple(rows[y][x * bpp:x * bpp + 3])
    return width, height, pixel


def colours_in(shot, step=7):
    """The set of colours on a grid of the screenshot's pixels."""
    width, height, pixel = shot
    return {pixel(x, y) for y in range(0, height, step) for x in range(0, width, step)}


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
