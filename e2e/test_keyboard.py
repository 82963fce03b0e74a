"""The program by keyboard alone: from the app screen, every Navigator panel,
a chat opened from the history, and the task editor opened and closed, with
nothing but Tab, Shift+Tab, Enter and Escape sent as WebDriver key actions."""
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

from harness import http, wait_until
from screens import sign_in

# Where the focus is, and where `selector`'s first match lies from it:
# -1 before, 1 after, 0 it is there.
WHERE = """
  const target = document.querySelector(arguments[0]);
  const at = document.activeElement;
  if (!target) return null;
  if (target === at) return 0;
  if (!at || at === document.body) return 1;
  return at.compareDocumentPosition(target) & Node.DOCUMENTPOSITION_FOLLOWING ? 1 : -1;
"""
FOCUSED = """
  const el = document.activeElement;
  return el ? (el.id || el.dataset.navId || el.dataset.id || el.dataset.taskId || el.className || el.tagName) : null;
"""


def press(p, *keys):
    chain = ActionChains(p.driver)
    for key in keys:
        chain.send_keys(key)
    chain.perform()


def shift_tab(p):
    ActionChains(p.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()


def tab_to(p, selector, limit=120):
    """Moves the focus with Tab (or Shift+Tab, when the target lies behind
    it) until `selector` has it; the path it took is named in a failure."""
    path = []
    for _ in range(limit):
        where = p.execute(WHERE, selector)
        assert where is not None, "nothing matches %s" % selector
        if where == 0:
            return
        if where > 0:
            press(p, Keys.TAB)
        else:
            shift_tab(p)
        path.append(p.execute(FOCUSED))
    raise AssertionError("Tab never reached %s; the focus went %s" % (selector, path[-30:]))


def shown_panel(p):
    return p.execute("return (document.querySelector('.sidebar-item[aria-current=\"page\"]') || {}).dataset?.panel || null")


def test_panels_history_and_task_editor_by_keyboard(desktop):
    d = desktop
    http("POST", d.service_url + "/__fake/quick-chat/history", {"count": 3})
    p = d.launch()
    sign_in(p)
    wait_until(lambda: p.execute("return document.querySelectorAll('#qc-history-list .qc-history-item').length") == 3,
               15, message="the history's entries")

    # Every Navigator item on show, in order: focused by Tab, opened by Enter.
    items = p.execute("return [...document.querySelectorAll('#sidebar-nav-items .sidebar-item')]"
                      ".filter((e) => e.getClientRects().length > 0).map((e) => e.dataset.navId)")
    assert len(items) >= 10, items
    for nav_id in items:
        selector = '#sidebar-nav-items .sidebar-item[data-nav-id="%s"]' % nav_id
        tab_to(p, selector)
        press(p, Keys.ENTER)
        panel = p.execute("return document.querySelector(arguments[0]).dataset.panel", selector)
        wait_until(lambda: shown_panel(p) == panel and p.execute("return window.pageState?.panel ?? null") in (panel, None),
                   10, message="the %s panel after Enter on its Navigator item" % panel)

    # A chat from the history.
    tab_to(p, "#qc-history-list .qc-history-item:nth-child(2)")
    wanted = p.execute("return document.activeElement.dataset.id")
    press(p, Keys.ENTER)
    wait_until(lambda: p.execute("return document.querySelector('#qc-history-list .qc-history-item.active')?.dataset.id")
               == wanted, 10, message="the chat opened from the history")
    assert shown_panel(p) == "quickChat"

    # The task editor: a card opened with Enter, closed with Escape.
    tab_to(p, '#sidebar-nav-items .sidebar-item[data-nav-id="tasks"]')
    press(p, Keys.ENTER)
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-board .task-card').length") > 0, 15,
               message="the board's cards")
    tab_to(p, "#tasks-board .task-card")
    press(p, Keys.ENTER)
    wait_until(lambda: p.execute("return !!document.getElementById('tasks-edit-title')"), 10, message="the editor")
    press(p, Keys.ESCAPE)
    wait_until(lambda: not p.execute("return !!document.getElementById('tasks-edit-title')"), 10,
               message="the editor to close on Escape")
