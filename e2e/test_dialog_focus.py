"""Dialogs in the program's own web view, by keyboard: the focus goes into
the dialog, Tab and Shift+Tab (which WebKitGTK reports without a key name)
stay inside, Escape closes it and the focus goes back to the composer; the
focus ring shows on the composer and on the dialog's button in both themes."""
import time

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from harness import wait_until
from screens import THEMES, click, keep_screenshot, sign_in, use_theme, wait_screen

# The focus ring's colour in each theme (the theme's highlight colour).
RING = {"dark": (34, 211, 238), "light": (8, 145, 178)}


def press(p, key, shift=False):
    chain = ActionChains(p.driver)
    if shift:
        chain.key_down(Keys.SHIFT).send_keys(key).key_up(Keys.SHIFT)
    else:
        chain.send_keys(key)
    chain.perform()


def focused(p):
    return p.execute("const a = document.activeElement; return a.id || a.textContent.trim()")


def in_dialog(p):
    return p.execute("return document.getElementById('modal-confirm').contains(document.activeElement)")


def ring_shows(shot, theme, box):
    """Whether the ring's colour is found just outside the element's edge."""
    _, _, pixel = shot
    left, top, right, bottom = box
    y = (top + bottom) // 2
    return any(pixel(x, y) == RING[theme] for x in range(max(0, left - 5), left + 1))


def rect(p, selector):
    r = p.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                  "return [Math.round(r.left), Math.round(r.top), Math.round(r.right), Math.round(r.bottom)]", selector)
    return tuple(r)


def test_a_dialog_keeps_and_gives_back_the_focus_with_a_visible_ring(desktop):
    p = desktop.launch()
    wait_screen(p, "auth", 30)
    sign_in(p)
    for theme in THEMES:
        use_theme(p, theme)
        wait_screen(p, "app")
        p.execute("switchPanel('quickChat')")
        wait_until(lambda: p.execute("return !!document.getElementById('qc-input')"), 15, message="the composer")
        click(p, "#qc-input")
        wait_until(lambda: focused(p) == "qc-input", 5, message="the composer focused")
        shot = keep_screenshot(p, "focus-composer-%s" % theme, lambda s: True)
        assert ring_shows(shot, theme, rect(p, ".qc-composer")), "%s: no ring around the composer" % theme

        p.execute("openGenericConfirm('Sign Out?', 'Are you sure you want to sign out?', () => {})")
        wait_until(lambda: focused(p) == "Cancel", 5, message="the focus on Cancel (now %r)" % focused(p))
        seen = []
        for key, shift in [(Keys.TAB, False)] * 4 + [(Keys.TAB, True)] * 4:
            press(p, key, shift)
            time.sleep(0.1)
            assert in_dialog(p), "%s: %s left the dialog for %r" % (theme, "Shift+Tab" if shift else "Tab", focused(p))
            seen.append(focused(p))
        assert seen == ["modal-confirm-btn", "✕", "Cancel", "modal-confirm-btn", "Cancel", "✕", "modal-confirm-btn", "Cancel"], seen
        shot = keep_screenshot(p, "focus-dialog-%s" % theme, lambda s: True)
        assert ring_shows(shot, theme, rect(p, "#modal-confirm .btn-secondary")), "%s: no ring on Cancel" % theme

        press(p, Keys.ESCAPE)
        wait_until(lambda: p.execute("return document.getElementById('modal-confirm').classList.contains('hidden')"),
                   5, message="the dialog closed by Escape")
        wait_until(lambda: focused(p) == "qc-input", 5, message="the focus back on the composer (now %r)" % focused(p))
