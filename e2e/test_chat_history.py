"""The chat history in the sidebar with the real program and many past
conversations on the stand-in (pinned, shared, with icons of their own):
screenshots of the list with an entry's menu open, and of a search, in both
themes (kept in e2e/artifacts/screenshots)."""
from harness import http, wait_until
from screens import THEMES, both_themes, click, sign_in

SEEDED = 40


def entries(p):
    return p.execute("return [...document.querySelectorAll('#qc-history-list .qc-history-item')]"
                     ".map((e) => e.querySelector('.qc-history-title').textContent)")


def history_shown(p, count):
    wait_until(lambda: len(entries(p)) == count, 15, interval=0.2, message="%d history entries" % count)


def with_one_open(p):
    """The third entry opened, and marked so in the list."""
    history_shown(p, SEEDED)
    third = p.execute("return document.querySelector('#qc-history-list .qc-history-item:nth-child(3)').dataset.id")
    click(p, '#qc-history-list .qc-history-item[data-id="%s"]' % third)
    wait_until(lambda: p.execute("return document.querySelector('#qc-history-list .qc-history-item.active') !== null"),
               10, message="the opened conversation marked in the history")
    return third


def with_menu_open(p):
    third = with_one_open(p)
    click(p, '#qc-history-list .qc-history-item[data-id="%s"] .qc-history-menu' % third)
    wait_until(lambda: p.execute("return document.querySelector('.qc-hist-menu') !== null"), 5,
               message="the entry's menu")


def with_search(p):
    history_shown(p, SEEDED)
    p.execute("quickChatToggleHistorySearch()")
    field = p.driver.find_element("css selector", "#qc-history-search")
    field.send_keys("report")
    wait_until(lambda: entries(p) and all("report" in t.lower() for t in entries(p)), 10,
               message="the search's entries")


def test_history_screenshots_in_both_themes(desktop):
    d = desktop
    http("POST", d.service_url + "/__fake/quick-chat/history", {"count": SEEDED})
    listed = http("GET", d.service_url + "/app/quick-chat/conversations")["conversations"]
    by_title = {c["title"]: c["id"] for c in listed}
    # A few entries as people leave them: pinned, shared, with an icon of their own.
    http("PATCH", d.service_url + "/app/quick-chat/conversations/" + by_title["Quarterly report 34"], {"pinned": True})
    http("PATCH", d.service_url + "/app/quick-chat/conversations/" + by_title["Kitchen remodel 36"], {"icon": "palette"})
    http("PATCH", d.service_url + "/app/quick-chat/conversations/" + by_title["Bug triage 38"], {"icon": "bug"})
    http("POST", d.service_url + "/app/quick-chat/conversations/" + by_title["Release checklist 35"] + "/share", {})

    p = d.launch()
    sign_in(p)
    history_shown(p, SEEDED)
    assert entries(p)[:3] == ["Quarterly report 34", "Budget review 40", "Reading list 39"], entries(p)[:3]

    for name, show in (("chat-history", with_one_open), ("chat-history-menu", with_menu_open),
                       ("chat-history-search", with_search)):
        shots = both_themes(p, name, show=show)
        for theme, (width, height, pixel) in shots.items():
            assert pixel(width - 3, height - 3) == THEMES[theme], "%s %s corner %s" % (name, theme, pixel(width - 3, height - 3))
