"""What tests see of the page: which screen shows, clicks, the theme, and
screenshots (kept in e2e/artifacts/screenshots/ for review, and decoded so a
test can look at pixels).

    both_themes(program, "tasks-panel", show=open_tasks)   # -dark.png, -light.png
"""
import json
import os
import struct
import time
import zlib

from selenium.common.exceptions import ElementClickInterceptedException
from selenium.webdriver.common.by import By

from harness import ARTIFACTS, check, wait_until

SCREENSHOTS = os.path.join(ARTIFACTS, "screenshots")
# The page's background in each theme, as (r, g, b).
THEMES = {"dark": (15, 15, 15), "light": (255, 255, 255)}


def screen(program):
    """Which of the three screens shows: "loading", "auth", "app" (or a list when several do)."""
    shown = program.query("""
      const names = {loading: 'loading', 'auth-screen': 'auth', 'app-screen': 'app'};
      return Object.keys(names).filter((id) => {
        const el = document.getElementById(id);
        return el && getComputedStyle(el).display !== 'none';
      }).map((id) => names[id]);""")
    return shown[0] if len(shown) == 1 else shown


def wait_screen(program, name, timeout=15):
    wait_until(lambda: screen(program) == name, timeout, message="the %s screen (showing %r)" % (name, screen(program)))


def click(program, selector, timeout=5):
    """Clicks as a hand would: an element cut off by the edge of a scrolled
    list (the Navigator in a short window) is scrolled into view first, and
    something passing over it (a toast sliding in, a panel's fade) is waited
    out; what still covers it at the end is named in the failure."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            element = program.driver.find_element(By.CSS_SELECTOR, selector)
            # WebKit's driver leaves a partly visible element where it is,
            # even when its middle lies outside its scrolled container.
            program.execute("arguments[0].scrollIntoView({block: 'nearest', inline: 'nearest'})", element)
            element.click()
            return
        except ElementClickInterceptedException:
            if time.monotonic() > deadline:
                cover = program.execute(
                    "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                    "const e = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);"
                    "return e ? e.outerHTML.slice(0, 300) : null;", selector)
                raise AssertionError("%s stays covered by %s" % (selector, cover))
            time.sleep(0.1)


def sign_in(program, email="demo@corvane.test"):
    """Brings the program to the app screen without the browser step: stores
    a session record as the page keeps it (in the protected store) and
    reloads, so the page restores it as at start-up. Any token does for the
    stand-in service."""
    record = json.dumps({"v": 3, "accessToken": "e2e-access", "refreshToken": "e2e-refresh",
                         "accessTokenExpiresAt": 4070912400000, "refreshTokenExpiresAt": 4073500800000,
                         "user": {"email": email}})
    program.invoke("plugin:store|set", {"key": "bf_desktop_auth_v2", "value": record})
    program.driver.refresh()
    wait_until(lambda: program.execute("return document.readyState") == "complete", 15, message="the page to reload")
    program.record_events()
    wait_screen(program, "app")


def use_theme(program, mode):
    """Stores the theme choice as the page keeps it and reloads, so the page's
    pre-paint script applies it the way it does at start-up. The cached
    theme configuration goes, so that the page paints the plain mode as on a
    first start (a theme saved on the account still wins once it is read).
    Returns once the page is back on the screen it showed: a signed-in page
    restores its session after the document has loaded, and only then opens
    its start-up panel, so a click before that would be undone."""
    before = screen(program)
    program.execute("localStorage.setItem('cv_theme', arguments[0]); localStorage.removeItem('cv_theme_config')",
                    mode)
    program.driver.refresh()
    wait_until(lambda: program.execute("return document.readyState") == "complete"
               and program.execute("return document.documentElement.dataset.theme") == mode,
               15, message="the page to reload in the %s theme" % mode)
    program.record_events()
    if before in ("app", "auth"):
        wait_screen(program, before)


def background(program):
    """The page's background colour as (r, g, b)."""
    text = program.execute("return getComputedStyle(document.body).backgroundColor")
    return tuple(int(v) for v in text[text.index("(") + 1:text.index(")")].split(",")[:3])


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
        data = program.screenshot_png()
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


def both_themes(program, name, show=None, timeout=10):
    """Screenshots in the dark and the light theme, kept as
    e2e/artifacts/screenshots/<name>-dark.png and <name>-light.png. The
    theme is stored as the page keeps it (local storage `cv_theme`) and the
    page reloaded, so its pre-paint script applies it as at start-up; then
    `show(program)`, if given, brings up what to show (open the panel,
    fill a form) before the shot. Leaves the page in the light theme.
    Returns {theme: decoded shot} (see keep_screenshot)."""
    shots = {}
    for theme in THEMES:
        use_theme(program, theme)
        if show:
            show(program)
        shots[theme] = keep_screenshot(program, "%s-%s" % (name, theme), lambda shot: True, timeout)
    return shots
