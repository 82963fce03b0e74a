"""The sidebar at the window's minimum size: everything in it can be reached."""
from screens import both_themes, sign_in

# For each element of the sidebar: "visible" when it shows and takes a click
# where it is, "scrolls" when its scrolling section brings it into view, else
# "cut off". Scrolling is done as a user's wheel would: only sections the
# user can scroll (overflow auto or scroll) count.
REACH = """
  const reach = (el) => {
    const hits = () => {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || r.height === 0 || r.bottom > innerHeight || r.right > innerWidth) return false;
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return !!hit && (hit === el || el.contains(hit));
    };
    if (hits()) return 'visible';
    for (let box = el.parentElement; box && box.id !== 'app-sidebar'; box = box.parentElement) {
      const overflow = getComputedStyle(box).overflowY;
      if (overflow !== 'auto' && overflow !== 'scroll') continue;
      const before = box.scrollTop;
      box.scrollTop += el.getBoundingClientRect().top - box.getBoundingClientRect().top;
      const ok = hits();
      box.scrollTop = before;
      return ok ? 'scrolls' : 'cut off';
    }
    return 'cut off';
  };
  const sidebar = document.getElementById('app-sidebar');
  const targets = [...sidebar.querySelectorAll('.sidebar-item, .sidebar-label-btn, #conn-status, .footer-link')]
    .filter((el) => el.getClientRects().length > 0);
  return targets.map((el) => [el.id || el.textContent.trim() || el.title, reach(el)]);
"""


def test_everything_in_the_sidebar_is_reachable_at_the_minimum_size(desktop):
    p = desktop.launch()
    sign_in(p)
    p.driver.set_window_rect(width=500, height=400)
    rect = p.window_rect()
    assert (rect["width"], rect["height"]) == (800, 600), "the window at its minimum: %s" % rect

    for theme, shot in both_themes(p, "sidebar-800x600").items():
        assert shot[:2] == (800, 600), "%s screenshot size %s" % (theme, shot[:2])
    reach = p.execute(REACH)
    names = [name for name, _ in reach]
    for needed in ("conn-status", "Terms of Use", "Privacy Policy", "Browse All Apps", "Chats", "Watched Folders"):
        assert needed in names, "%r is not in the sidebar: %s" % (needed, names)
    cut = [name for name, how in reach if how == "cut off"]
    assert not cut, "out of reach at 800x600: %s" % cut
    footer = {name: how for name, how in reach if name in ("conn-status", "Terms of Use", "Privacy Policy")}
    assert set(footer.values()) == {"visible"}, "the footer: %s" % footer
    # The web view's overlay scroll bars hide until hovered; the Navigator,
    # cut short here, keeps a bar in view that shows it scrolls.
    nav = p.execute("const n = document.getElementById('sidebar-nav-section');"
                    "return [n.scrollHeight > n.clientHeight, n.offsetWidth - n.clientWidth];")
    assert nav[0], "the Navigator scrolls at 800x600"
    assert nav[1] >= 6, "the Navigator's scroll bar is in view: %s px" % nav[1]
