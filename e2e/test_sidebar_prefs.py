"""The sidebar's width and collapse survive a restart of the real program;
screenshots of the collapsed sidebar in both themes."""
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

from harness import quit_from_tray, wait_until
from screens import both_themes, click, sign_in


def sidebar_width(p):
    return p.execute("return Math.round(document.getElementById('app-sidebar').getBoundingClientRect().width)")


def collapsed(p):
    return p.execute("return document.querySelector('.app-body').classList.contains('sidebar-collapsed')")


def test_width_and_collapse_are_kept_across_a_restart(desktop, keyring):
    p = desktop.launch()
    sign_in(p)
    assert sidebar_width(p) == 260, sidebar_width(p)
    splitter = p.driver.find_element(By.ID, "app-splitter")
    ActionChains(p.driver).click_and_hold(splitter).move_by_offset(60, 0).move_by_offset(40, 0).release().perform()
    wait_until(lambda: sidebar_width(p) >= 340, 5, message="the drag to widen the sidebar (width %s)" % sidebar_width(p))
    width = sidebar_width(p)
    assert 340 <= width <= 370, width
    click(p, "#app-sidebar-toggle")
    assert collapsed(p)
    assert p.execute("return !document.getElementById('app-nav-tab').classList.contains('hidden')")
    quit_from_tray(desktop, p)

    again = desktop.launch()
    wait_until(lambda: again.execute("return getComputedStyle(document.getElementById('app-screen')).display") == "block",
               15, message="the app screen after the restart")
    wait_until(lambda: collapsed(again), 5, message="the sidebar collapsed after the restart")
    both_themes(again, "collapsed-sidebar", show=lambda prog: wait_until(lambda: collapsed(prog), 10, message="collapsed"))
    click(again, "#app-nav-tab")
    assert not collapsed(again)
    assert sidebar_width(again) == width, (sidebar_width(again), width)
