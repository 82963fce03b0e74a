"""The task board in the real program against the stand-in: the board loads,
a task someone else creates appears live, a card dragged with the X pointer
moves and the stand-in records the move; screenshots of the board and the
assistant's activity drawer in both themes (kept in e2e/artifacts/screenshots)."""
import json
import time

from harness import http, wait_until
from screens import THEMES, click, colours_in, keep_screenshot, use_theme, wait_screen
from signin_helpers import follow_connect_link

BOARD = [
    {"title": "Collect ideas for the spring newsletter", "status": "later", "position": 1000, "tags": ["docs"]},
    {"title": "Draft the onboarding checklist", "status": "todo", "position": 1000, "priority": "high",
     "description": "Steps a new teammate follows in the first week.", "tags": ["docs", "design"],
     "assignee_user_id": "user-1", "project": {"id": "prj-1", "name": "Launch", "color": "#7c8cf8"}},
    {"title": "Fix the export of archived tasks", "status": "todo", "position": 2000, "priority": "urgent",
     "assignee_agent_id": "agent-1", "attachment_count": 2, "tags": ["bug"]},
    {"title": "Research pricing pages of three competitors", "status": "doing", "position": 1000,
     "assignee_builtin": True, "builtin_run_state": "running", "builtin_model": "anthropic/claude-sonnet-4"},
    {"title": "Summarise last week's customer calls", "status": "todo", "position": 3000, "priority": "medium",
     "assignee_builtin": True, "builtin_run_state": "warming", "builtin_activate_at": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(time.time() + 3600))},
    {"title": "Review the new sign-in screen", "status": "verify", "position": 1000, "pinned": True},
    {"title": "Publish release notes", "status": "done", "position": 1000},
]


def sign_in(d, p):
    wait_screen(p, "auth")
    click(p, "#auth-submit")
    links = wait_until(lambda: d.opened_links(), 10, message="the connect link")
    code, err = d.second_launch([follow_connect_link(links[0])])
    assert code == 0, "the callback launch ended with %s: %s" % (code, err[-2000:])
    wait_screen(p, "app")


def columns(p):
    return p.execute("""
      const out = {};
      for (const body of document.querySelectorAll('.task-col-body'))
        out[body.dataset.status] = [...body.querySelectorAll('.task-card')].map((c) => c.dataset.taskId);
      return out;""")


def open_board(p):
    p.execute("switchPanel('tasks')")
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-board .task-card').length") == len(BOARD),
               15, message="the board's cards")


def service_tasks(d):
    return http("GET", d.service_url + "/__fake/tasks")["tasks"]


def cards_at_rest(p):
    """True once no card is sliding to its new place: a card measured while
    it slides is drawn where it was, so a press there would take another card."""
    return p.execute(
        "return ![...document.querySelectorAll('.task-card')].some((c) => c.style.transform"
        " || c.classList.contains('task-flip') || c.classList.contains('task-card-enter'));")


def centre(p, selector):
    """Screen coordinates of an element's centre (the web view fills the window)."""
    wait_until(lambda: cards_at_rest(p), 10, message="the cards to come to rest")
    rect = p.window_rect()
    box = p.execute("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                    "return [r.left + r.width / 2, r.top + r.height / 2, r.height];", selector)
    return rect["x"] + box[0], rect["y"] + box[1], box[2]


def drag_with_pointer(d, p, start, end, card_id, column, steps=20):
    """Drags with the X pointer as a hand would, waiting (whatever the load)
    for the drag to start and for the card's placeholder to reach the column
    before letting go."""
    def move(x, y):
        d.xdotool("mousemove", str(int(x)), str(int(y)))
    move(start[0], start[1])
    time.sleep(0.1)
    d.xdotool("mousedown", "1")
    for i in range(1, 4):
        move(start[0] + 3 * i, start[1] + 3 * i)
        time.sleep(0.05)
    wait_until(lambda: p.execute("return !!document.querySelector('.task-card-drag')"), 10,
               message="the drag to start")
    for i in range(1, steps + 1):
        move(start[0] + (end[0] - start[0]) * i / steps, start[1] + (end[1] - start[1]) * i / steps)
        time.sleep(0.04)
    assert p.execute("return document.querySelector('.task-card-drag').dataset.taskId") == card_id, (
        "the press took another card")
    # Under load a motion event can be merged away; a small nudge at the
    # end point gives the board one more to place the card by.
    nudges = iter(range(1000))
    def placed():
        if p.execute(
                "const g = document.querySelector('.task-card-ghost');"
                "return !!g && g.dataset.taskId === arguments[0] && g.parentElement.dataset.status === arguments[1];",
                card_id, column):
            return True
        move(end[0] + next(nudges) % 2, end[1])
        return False
    wait_until(placed, 10, interval=0.2, message="the card's place in %s" % column)
    time.sleep(0.3)  # the placeholder's own animation settles
    d.xdotool("mouseup", "1")


def check_screenshot(p, name, theme):
    # Spinners hold still, so two shots in a row can match.
    p.execute("const s = document.createElement('style');"
              "s.textContent = '*, *::before { animation-play-state: paused !important; }';"
              "document.head.appendChild(s);")
    # The page's background shows at the bottom left of the panel (the
    # drawer's shadow covers the corner), and the board is not blank.
    def looks_right(shot):
        width, height, pixel = shot
        return pixel(280, height - 3) == THEMES[theme] and len(colours_in(shot)) >= 12
    shot = keep_screenshot(p, name, looks_right)
    assert looks_right(shot), "%s: not the %s board" % (name, theme)


def test_live_board_drag_and_drop_and_the_activity_drawer(desktop):
    d = desktop
    p = d.launch()
    sign_in(d, p)
    http("POST", d.service_url + "/__fake/tasks/reset", {"tasks": BOARD})
    p.execute("localStorage.setItem('bf_tasks_sort', 'manual')")
    open_board(p)
    ids = {t["title"]: t["id"] for t in service_tasks(d)}
    draft, fix = ids["Draft the onboarding checklist"], ids["Fix the export of archived tasks"]
    warm, run = ids["Summarise last week's customer calls"], ids["Research pricing pages of three competitors"]
    assert columns(p)["todo"] == [draft, fix, warm], "the To-do column %s" % columns(p)
    wait_until(lambda: any(r["path"] == "/app/tasks/stream" for r in d.service_requests()), 10,
               message="the change stream")

    # Someone else creates a task: it appears on the open board without
    # the other cards being redrawn.
    p.execute("window.__kept = [...document.querySelectorAll('.task-card')];")
    made = http("POST", d.service_url + "/__fake/tasks",
                {"title": "Made by a teammate", "status": "todo", "position": 0})["task"]
    wait_until(lambda: columns(p)["todo"] == [made["id"], draft, fix, warm], 10,
               message="the new card (columns %s)" % columns(p))
    assert p.execute("return window.__kept.every((c) => c.isConnected)"), "cards were rebuilt for a live change"

    # Drag "Fix the export" onto the top half of the running card in Doing.
    start = centre(p, '.task-card[data-task-id="%s"] .task-card-title' % fix)
    tx, ty, th = centre(p, '.task-card[data-task-id="%s"]' % run)
    drag_with_pointer(d, p, start, (tx, ty - th / 2 + 6), fix, "doing")
    moves = wait_until(lambda: [r for r in d.service_requests() if r["path"] == "/app/tasks/%s/move" % fix], 10,
                       message="the move request")
    assert json.loads(moves[0]["body"]) == {"status": "doing"}, "move body %s" % moves[0]["body"]
    reorders = wait_until(lambda: [r for r in d.service_requests()
                                   if r["path"] == "/app/tasks/%s/reorder" % fix], 10, message="the reorder")
    stored = {t["id"]: t for t in service_tasks(d)}
    assert stored[fix]["status"] == "doing" and stored[fix]["position"] < stored[run]["position"], (
        "the stand-in has %s (reorder %s)" % (stored[fix], reorders[0]["body"]))
    wait_until(lambda: columns(p)["doing"] == [fix, run], 10, message="the card in Doing (%s)" % columns(p))
    assert columns(p)["todo"] == [made["id"], draft, warm], "To-do after the drag %s" % columns(p)
    toasts = wait_until(lambda: p.execute(
        "return [...document.querySelectorAll('#notif-container .notif-text')].map((e) => e.textContent)"), 5)
    assert "Moved to Doing" in toasts, "toasts %s" % toasts
    label = p.execute("return document.querySelector('.task-card[data-task-id=\"%s\"] .task-warmup-label')"
                      ".textContent" % warm)
    assert label.startswith("Corvane starts in "), "the warm-up strip says %r" % label

    for theme in ("dark", "light"):
        use_theme(p, theme)
        wait_screen(p, "app")
        p.execute("localStorage.setItem('bf_tasks_sort', 'manual')")
        p.execute("switchPanel('tasks')")
        wait_until(lambda: p.execute("return document.querySelectorAll('.task-card').length") == len(BOARD) + 1,
                   15, message="the board after the reload")
        check_screenshot(p, "tasks-board-%s" % theme, theme)
        p.execute("document.querySelector('.task-card[data-task-id=\"%s\"] .task-warmup-undo').click()" % run)
        wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-activity-body .task-act-line').length")
                   >= 2, 10, message="the activity transcript")
        badge = p.execute("return document.getElementById('tasks-activity-live').textContent.trim()")
        assert badge == "Live", "the live badge says %r" % badge
        check_screenshot(p, "tasks-activity-%s" % theme, theme)
        p.execute("tasksCloseActivity()")
