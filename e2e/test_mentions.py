"""Mentions in the real program against the stand-in: "@" in the composer
lists the stand-in's items, the keys pick one, and the message the service
gets carries its token and its mention; a task's comment picks a mention from
the typeahead and shows it as a chip. Screenshots of both open menus in both
themes."""
import json
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import http, wait_until
from screens import both_themes, sign_in, wait_screen

MENU_ITEMS = "#qc-mention-list .qc-mention-item"


def composer_ready(p):
    wait_until(lambda: p.execute("return !!document.getElementById('qc-input')"), 15, message="the chat composer")


def labels(p, list_selector):
    return p.execute("return [...document.querySelectorAll(arguments[0] + ' .qc-mention-item')]"
                     ".map((b) => [b.querySelector('.qc-mention-label').textContent, b.querySelector('.qc-mention-sub').textContent])",
                     list_selector)


def searches(desktop):
    return [r["query"] for r in desktop.service_requests()
            if r["method"] == "GET" and r["path"] == "/app/quick-chat/mentions"]


def open_composer_menu(p, text="@"):
    composer_ready(p)
    field = p.driver.find_element(By.CSS_SELECTOR, "#qc-input")
    field.click()
    field.send_keys(text)
    wait_until(lambda: labels(p, "#qc-mention-list"), 10, message="the mention menu's items")
    return field


def settled(p, selector):
    """Waits until the element has stayed where it is for a moment."""
    where = lambda: p.execute("return document.querySelector(arguments[0]).getBoundingClientRect().top", selector)
    last = [None]

    def still():
        now = where()
        same, last[0] = now == last[0], now
        time.sleep(0.2)
        return same
    wait_until(still, 10, message="%s to settle" % selector)


def open_comment_menu(p, task_id, text):
    # After a reload the start-up panel comes first; the board after it.
    wait_screen(p, "app")
    composer_ready(p)
    p.execute("switchPanel('tasks')")
    wait_until(lambda: p.execute("return !!document.querySelector(arguments[0])", '.task-card[data-task-id="%s"]' % task_id),
               15, message="the task's card")
    p.execute("document.querySelector(arguments[0]).click()", '.task-card[data-task-id="%s"]' % task_id)
    wait_until(lambda: p.execute("return !!document.getElementById('tasks-comment-input')"), 10, message="the comment field")
    # The editor's sections load after it opens and move the field; a scroll
    # of the dialog closes the menu, so type once the field has settled.
    wait_until(lambda: p.execute("return document.getElementById('tasks-comments-list').textContent") != "Loading…", 10,
               message="the comments")
    p.execute("document.getElementById('tasks-comment-input').scrollIntoView({block: 'center'})")
    settled(p, "#tasks-comment-input")
    field = p.driver.find_element(By.CSS_SELECTOR, "#tasks-comment-input")
    field.click()
    field.send_keys(text)
    wait_until(lambda: labels(p, "#tasks-comment-mention-list"), 10, message="the comment's mention menu")
    return field


def service_task(desktop, title):
    return next(t for t in http("GET", desktop.service_url + "/__fake/tasks")["tasks"] if t["title"] == title)


def test_a_mention_picked_in_the_composer_reaches_the_service_and_a_comment_shows_its_chip(desktop):
    p = desktop.launch()
    sign_in(p)

    # No text yet: the stand-in's recent items, of every kind the menu asks for.
    field = open_composer_menu(p)
    first = labels(p, "#qc-mention-list")
    assert {sub.split(" · ")[0] for _, sub in first} >= {"Task", "Repo"}, first
    assert p.execute("return document.querySelector('#qc-mention-list .qc-mention-section').textContent") == "Recent"
    assert searches(desktop)[-1] == "types=task,page,file,repo,stash&q=", searches(desktop)

    field.send_keys("onboarding")
    wait_until(lambda: [l for l, _ in labels(p, "#qc-mention-list")] == ["Draft the onboarding checklist"], 10,
               message="the narrowed list (now %r)" % labels(p, "#qc-mention-list"))
    field.send_keys(Keys.TAB)
    field.send_keys("needs a review")
    field.send_keys(Keys.ENTER)
    wanted = service_task(desktop, "Draft the onboarding checklist")

    def sent():
        return [json.loads(r["body"]) for r in desktop.service_requests()
                if r["method"] == "POST" and r["path"] == "/app/quick-chat"]
    body = wait_until(sent, 15, message="the message at the service")[0]
    assert body["message"] == "@[Task: Draft the onboarding checklist] needs a review", body
    assert body["mentions"] == [{"type": "task", "id": str(wanted["id"]), "label": "Draft the onboarding checklist"}], body
    wait_until(lambda: p.execute("return document.querySelector('.qc-row.user .qc-mention-chip-label')?.textContent"), 10,
               message="the chip in the sent message")

    # A comment on a task: the typeahead, a pick by click, the chip in the list.
    task = service_task(desktop, "Fix the export of archived tasks")
    field = open_comment_menu(p, task["id"], "Blocked by @corv")
    assert searches(desktop)[-1] == "types=task%2Cpage%2Cfile%2Crepo%2Cstash&q=corv", searches(desktop)
    assert [l for l, _ in labels(p, "#tasks-comment-mention-list")][:1] == ["corvane/desktop"]
    p.execute("document.querySelector('#tasks-comment-mention-list .qc-mention-item').click()")
    p.execute("document.querySelector('#tasks-comment-input').closest('.task-comments').querySelector('.task-btn-primary').click()")
    wait_until(lambda: p.execute("return document.querySelector('.task-comment .qc-mention-chip-label')?.textContent") == "corvane/desktop",
               10, message="the comment's chip")


def test_screenshots_of_the_open_mention_menus(desktop):
    p = desktop.launch()
    sign_in(p)
    both_themes(p, "mentions-composer-menu", show=lambda p: open_composer_menu(p, "Ask about @"))
    task = service_task(desktop, "Draft the onboarding checklist")
    both_themes(p, "mentions-task-comment-menu", show=lambda p: open_comment_menu(p, task["id"], "See @"))
