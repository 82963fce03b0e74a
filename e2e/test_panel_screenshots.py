"""Every Navigator panel and the header's own panels at the window's first
size, in both themes: each is the one on show and drawn on the theme's
background. The shots (e2e/artifacts/screenshots/panel-*.png) are for
looking at."""
import time

from harness import http, wait_until
from screens import THEMES, both_themes, sign_in

HEADER_PANELS = (("settings", "#settings-btn"), ("shortcuts", "button[title='Keyboard Shortcuts']"))


def test_screenshots_of_every_panel_in_both_themes(desktop):
    d = desktop
    http("POST", d.service_url + "/__fake/quick-chat/history", {"count": 4})
    p = d.launch()
    sign_in(p)
    nav_ids = p.execute("return [...document.querySelectorAll('#sidebar-nav-items .sidebar-item')].map((e) => e.dataset.navId)")
    assert len(nav_ids) >= 10, nav_ids
    targets = [(nav, '#sidebar-nav-items .sidebar-item[data-nav-id="%s"]' % nav) for nav in nav_ids] + list(HEADER_PANELS)
    for name, selector in targets:
        def show(p, selector=selector):
            # A script's click: a Navigator item scrolled out of its list is as good as one on show.
            p.execute("document.querySelector(arguments[0]).click()", selector)
            time.sleep(1)
        shots = both_themes(p, "panel-" + name, show=show)
        for theme, (width, height, pixel) in shots.items():
            assert pixel(width - 3, height - 3) == THEMES[theme], "%s %s corner %s" % (name, theme, pixel(width - 3, height - 3))
        if name in nav_ids:
            assert p.execute("return document.querySelector(arguments[0]).getAttribute('aria-current')", selector) == "page", name
