"""Screenshots of what surrounds one task, in both themes, from the real
program against the stand-in (kept in e2e/artifacts/screenshots): the
toolbar's menus (tag filter, sort, assignee filter); the export and settings
dialogs; the editor with every section open, its description rendered, its share pop-over and its
comments; the attach picker and the removal question; a new task with a
suggested tag and a staged file, also under the unsaved-changes question; a
running task's locked editor, expanded; a picker at the bottom of the editor
opening upwards; the move-to-To-Do question. Before each shot the scene is checked for what must show."""
from harness import http, wait_until
from screens import THEMES, click, keep_screenshot, sign_in, use_theme, wait_screen

TITLE = "Fix the export of archived tasks"
DESCRIPTION = ("Archived tasks are missing from the CSV. Compare with @[Task: Draft the onboarding checklist] "
               "before changing the query.\n\n- the CSV keeps archived rows\n- the PDF shows the archive date")
COMMENTS = [
    "Reproduced: an export with **Done** ticked drops every archived row.",
    "The query filters on `archived = false`; see @[Task: Review the new sign-in screen] for the same fix.",
]
# Comments by others: the assistant (its model, a link to its activity) and an agent.
OTHERS = [
    {"author_builtin": True, "model": "anthropic/claude-sonnet-4", "has_activity": True, "run_id": "run-77",
     "body": "I traced the export query:\n\n1. `archived` rows are filtered out\n2. the PDF template has no date column"},
    {"author_agent_id": "agent-1", "body": "Opened a branch with the query change."},
]


def service_tasks(d):
    return http("GET", d.service_url + "/__fake/tasks")["tasks"]


def request(p, method, path, body=None):
    args = {"method": method, "path": path}
    if body is not None:
        args["body"] = body
    answer = p.invoke("tasks_request", {"args": args})
    assert answer["status"] < 400, "%s %s: %s" % (method, path, answer)
    return answer["json"]


def prepare_task(d, p, tmp_path):
    """Gives the task a description with a mention, a linked task, a weekly
    schedule with runs, two attachments from the file store, comments and a
    public link. Answers its id."""
    ids = {t["title"]: t["id"] for t in service_tasks(d)}
    task_id = ids[TITLE]
    base = "/app/tasks/" + task_id
    request(p, "PUT", base, {"description": DESCRIPTION, "associatedTaskIds": [ids["Draft the onboarding checklist"]]})
    request(p, "PUT", base + "/schedule", {"kind": "weekly", "enabled": True, "timezone": "Europe/Berlin",
                                           "atHour": 9, "atMinute": 30, "daysOfWeek": [1, 3, 5]})
    request(p, "POST", base + "/runs/run-now", {})
    files = []
    for name, text in (("archive-export.csv", "id,title\n"), ("export-query-notes-from-the-last-incident.txt", "n\n")):
        path = tmp_path / name
        path.write_text(text)
        files.append(str(path))
    uploaded = p.invoke("upload_to_vaultry", {"paths": files})["uploaded"]
    for f in uploaded:
        request(p, "POST", base + "/attachments", {"fileId": f["id"], "source": "upload"})
    for body in COMMENTS:
        request(p, "POST", base + "/comments", {"body": body})
    for fields in OTHERS:
        http("POST", d.service_url + "/__fake/tasks/%s/comments" % task_id, fields)
    request(p, "POST", base + "/share", {"show_comments": True, "show_assignee": False})
    return task_id


def shown(p, selector):
    return p.execute("const e = document.querySelector(arguments[0]);"
                     "return !!e && e.getClientRects().length > 0;", selector)


def wait_shown(p, selector, what=None):
    wait_until(lambda: shown(p, selector), 10, message=what or selector)


def open_board(p):
    """The Tasks panel with its cards. Right after a reload the page may
    still be bringing up its first panel, which would replace one chosen
    too early, so the choice is made again until the board shows."""
    wait_screen(p, "app")

    def board_shown():
        if not shown(p, "#tasks-board"):
            p.execute("switchPanel('tasks')")
            return False
        return p.execute("return document.querySelectorAll('#tasks-board .task-card').length") > 0
    wait_until(board_shown, 15, interval=0.2, message="the board's cards")
    # A drawing of the board sets its horizontal scroll (the Later column's
    # peek, or the scroll kept over a redraw); the scroll event comes a frame
    # later and closes any menu open by then, so menus open only after it.
    frame(p)


def still(p):
    """Spinners and fades hold still, so that two shots in a row can match."""
    p.execute("const s = document.createElement('style');"
              "s.textContent = '*, *::before, *::after { animation-play-state: paused !important;"
              " transition: none !important; }';"
              "document.head.appendChild(s);")


def open_editor(p, task_id):
    click(p, '.task-card[data-task-id="%s"]' % task_id)
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-comments-list .task-comment').length")
               == len(COMMENTS) + len(OTHERS), 10, message="the editor with its comments")
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-attach-list .task-attach-row').length")
               == 2, 10, message="the attachments")
    wait_until(lambda: p.execute("return document.getElementById('tasks-sched-kind')?.dataset.value") == "weekly",
               10, message="the stored schedule")


def scroll_editor_to(p, selector):
    p.execute("const e = document.querySelector(arguments[0]);"
              "const body = e.closest('.task-modal-body');"
              "body.scrollTop += e.getBoundingClientRect().top - body.getBoundingClientRect().top - 8;", selector)


def open_every_section(p):
    """The collapsed sections open (the attachments and the schedule may
    already be open: a stored schedule and a drawn list open their own), and
    a test run shows its reply."""
    for toggle, collapse in (("#tasks-attach-toggle", "#tasks-attach-collapse"),
                             ("#tasks-addl-toggle", "#tasks-addl-collapse"),
                             ("#tasks-sched-toggle", "#tasks-sched-collapse"),
                             ("#tasks-runs-toggle", "#tasks-runs-collapse")):
        wait_shown(p, toggle)
        if not shown(p, collapse):
            p.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'center'})", toggle)
            click(p, toggle)
        wait_shown(p, collapse)
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-runs-list .task-run-row').length") > 0,
               10, message="the runs")
    p.execute("document.getElementById('tasks-sched-test-btn').scrollIntoView({block: 'center'})")
    click(p, "#tasks-sched-test-btn")
    wait_until(lambda: "Test result" in (p.execute(
        "return document.getElementById('tasks-sched-test-result')?.textContent") or ""), 10,
        message="the test run's reply")


def toolbar_scene(trigger, menu):
    def show(p):
        click(p, trigger)
        wait_shown(p, menu)
    return show


def tag_filter(p):
    toolbar_scene("#tasks-filter-tag .task-picker-trigger", "#tasks-filter-tag .task-tagfilter-menu")(p)
    click(p, '#tasks-filter-tag .task-tagfilter-option[data-tag="bug"]')
    wait_until(lambda: p.execute(
        "return document.querySelector('#tasks-filter-tag .task-picker-trigger-label').textContent") == "bug", 5,
        message="the chosen tag on the trigger")
    wait_shown(p, "#tasks-filter-tag .task-tagfilter-clear", "the Clear button")


def export_dialog(p):
    click(p, 'button[aria-label="Export tasks"]')
    wait_shown(p, "#tasks-export-go")


def settings_dialog(p):
    click(p, 'button[aria-label="Task settings"]')
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-settings-tags .task-settings-row').length")
               > 0, 10, message="the tag list")
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-settings-shares .task-settings-row').length")
               > 0, 10, message="the shared tasks")


def editor_scene(task_id, anchor=None, extra=None):
    def show(p):
        open_editor(p, task_id)
        if extra:
            extra(p)
        if anchor:
            scroll_editor_to(p, anchor)
        p.execute("document.activeElement?.blur()")
    return show


def markdown_rendered(p):
    """The description's Markdown toggle on: the preview shows, and the field
    and its tools are gone (not merely faded)."""
    press(p, "#tasks-desc-md-toggle")
    wait_shown(p, "#tasks-desc-preview", "the rendered description")
    boxes = p.execute("return ['#tasks-edit-desc', '.task-desc-tools', '#tasks-desc-improve', '#tasks-desc-undo']"
                      ".map((s) => document.querySelector(s)?.getClientRects().length ?? -1)")
    assert boxes == [0, 0, 0, 0], "the field or its tools still have a box: %s" % boxes


def share_pop(task_id):
    def show(p):
        open_editor(p, task_id)
        click(p, "#tasks-modal-share-btn")
        wait_shown(p, "#tasks-share-url", "the public link in the pop-over")
    return show


def attach_picker(task_id):
    """The picker over the editor: the store's files listed, one chosen."""
    def show(p):
        open_editor(p, task_id)
        press(p, "#tasks-attach-collapse > button.task-btn")
        wait_until(lambda: p.execute("return document.querySelectorAll('.task-attach-pick-row').length") >= 2, 10,
                   message="the store's files in the picker")
        click(p, ".task-attach-pick-row")
        wait_until(lambda: p.execute("return document.getElementById('tasks-attach-confirm-label').textContent")
                   == "Attach 1", 5, message="one file chosen")
    return show


def removal_confirm(task_id):
    def show(p):
        open_editor(p, task_id)
        press(p, "#tasks-attach-list .task-attach-remove")
        wait_shown(p, "#tasks-attach-confirm-overlay .task-btn-danger", "the removal question")
    return show


def new_task(p):
    """A new task: a title whose words match a team tag (the service
    suggests it on leaving the field) and a file staged from the store."""
    click(p, ".task-new-btn")
    wait_shown(p, "#tasks-edit-title", "the editor")
    p.driver.find_element("css selector", "#tasks-edit-title").send_keys("Fix the docs build on the release branch")
    p.execute("document.getElementById('tasks-edit-title').blur()")
    wait_shown(p, "#tasks-edit-tags-suggested .task-tags-suggested-pill", "the suggested tags")
    press(p, "#tasks-attach-toggle")
    press(p, "#tasks-attach-collapse > button.task-btn")
    wait_until(lambda: p.execute("return document.querySelectorAll('.task-attach-pick-row').length") >= 2, 10,
               message="the store's files in the picker")
    click(p, ".task-attach-pick-row")
    press(p, "#tasks-attach-confirm-btn")
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-attach-list .task-attach-row').length")
               == 1, 10, message="the staged file")
    p.execute("document.querySelector('.task-modal-body').scrollTop = 0")


def unsaved_question(p):
    new_task(p)
    press(p, ".task-modal-close")
    wait_shown(p, "#tasks-unsaved-save", "the unsaved-changes question")


def press(p, selector):
    """A click in the page, for controls that sit in the editor's scrolled body."""
    assert p.execute("const e = document.querySelector(arguments[0]); if (!e) return false;"
                     "e.scrollIntoView({block: 'center'}); e.click(); return true;", selector), "no %s" % selector


def frame(p):
    p.execute_async("requestAnimationFrame(() => requestAnimationFrame(() => done()))")


def repeat_menu_upwards(p):
    """A new task for an agent with the schedule open and its Repeat picker
    at the bottom of the dialog: the menu opens upwards, over the fields."""
    click(p, ".task-new-btn")
    # The title takes the focus a moment after opening, and the web view
    # keeps a focused field in sight (it scrolled the body back up after the
    # scene had scrolled it), so the scene leaves the field as a click
    # elsewhere would before scrolling.
    wait_until(lambda: p.execute("return document.activeElement?.id") == "tasks-edit-title", 5,
               message="the title's focus")
    p.execute("document.activeElement.blur()")
    press(p, "#tasks-edit-assignee .task-picker-trigger")
    press(p, '#tasks-edit-assignee .task-picker-option[data-value="agent:agent-1"]')
    press(p, "#tasks-addl-toggle")
    press(p, "#tasks-sched-toggle")
    p.execute("document.getElementById('tasks-sched-kind').scrollIntoView({block: 'end'})")
    frame(p)
    p.execute("document.querySelector('#tasks-sched-kind .task-picker-trigger').click()")
    t, m, body = p.execute("return ['#tasks-sched-kind .task-picker-trigger', '#tasks-sched-kind .task-picker-menu',"
                           " '.task-modal-body'].map((s) => { const r = document.querySelector(s).getBoundingClientRect();"
                           " return {top: r.top, bottom: r.bottom, height: r.height}; })")
    assert t["bottom"] <= body["bottom"] + 1 and t["bottom"] + 284 > 750, "the trigger is not at the bottom: %s %s" % (t, body)
    assert m["height"] > 100 and m["top"] >= 0 and m["bottom"] <= t["top"], "the menu %s over %s" % (m, t)


def move_to_todo_question(p):
    """A new task for the assistant in Doing: saving asks to move it to
    To-Do. The question is taken away unanswered after the shot, so nothing
    is saved."""
    click(p, ".task-new-btn")
    wait_until(lambda: p.execute("return document.activeElement?.id") == "tasks-edit-title", 5,
               message="the title's focus")
    p.driver.find_element("css selector", "#tasks-edit-title").send_keys("Draft the March newsletter")
    p.execute("document.activeElement.blur()")
    press(p, "#tasks-edit-status .task-picker-trigger")
    press(p, '#tasks-edit-status .task-picker-option[data-value="doing"]')
    press(p, "#tasks-edit-assignee .task-picker-trigger")
    press(p, '#tasks-edit-assignee .task-picker-option[data-value="builtin:corvane"]')
    press(p, "#tasks-save-btn")
    wait_shown(p, "#tasks-confirm-move", "the move-to-To-Do question")
    return lambda: p.execute("document.getElementById('tasks-confirm-overlay').remove()")


def running_task(d):
    """The assistant at work on a task made for the scene: the editor locked
    under its banner, expanded to the whole window. The task goes again
    after the shot."""
    def show(p):
        made = http("POST", d.service_url + "/__fake/tasks",
                    {"title": "Summarise the support inbox", "status": "doing", "assignee_builtin": True,
                     "builtin_run_state": "running", "builtin_model": "anthropic/claude-sonnet-4",
                     "description": "Group this week's tickets by product area."})["task"]
        wait_shown(p, '.task-card[data-task-id="%s"] .task-warmup-running' % made["id"], "the running card")
        click(p, '.task-card[data-task-id="%s"] .task-card-title' % made["id"])
        wait_shown(p, ".task-lock-banner", "the lock banner")
        press(p, "#tasks-modal-expand-btn")
        wait_shown(p, ".task-modal.task-modal-expanded", "the expanded editor")
        return lambda: request(p, "DELETE", "/app/tasks/" + made["id"])
    return show


def reset(p):
    """Back to the bare board: the questions answered with their way out,
    every dialog of the feature closed, the filters cleared, no menu open."""
    p.execute("for (const id of ['tasks-attach-confirm-overlay', 'tasks-unsaved-overlay'])"
              "  document.getElementById(id)?.click();"
              "for (const name of ['tasksCloseAttachPicker', 'tasksCloseShareDialog', 'tasksCloseEditor',"
              " 'tasksCloseExport', 'tasksCloseSettings', 'tasksClearFilters']) window[name]?.();"
              "document.body.click();")
    open_board(p)


def test_screenshots_of_the_toolbar_menus_the_editor_sharing_and_comments(desktop, tmp_path):
    d = desktop
    p = d.launch()
    sign_in(p)
    task_id = prepare_task(d, p, tmp_path)

    scenes = [
        ("task-tag-filter", tag_filter),
        ("task-sort-menu", toolbar_scene("#tasks-sort .task-picker-trigger", "#tasks-sort .task-picker-menu")),
        ("task-assignee-filter", toolbar_scene("#tasks-filter-assignee .task-picker-trigger",
                                               "#tasks-filter-assignee .task-picker-menu")),
        ("task-export-dialog", export_dialog),
        ("task-settings-dialog", settings_dialog),
        ("task-editor-top", editor_scene(task_id)),
        ("task-editor-attachments-links", editor_scene(task_id, "#tasks-attach-toggle", open_every_section)),
        ("task-editor-schedule-runs", editor_scene(task_id, "#tasks-sched-toggle", open_every_section)),
        ("task-editor-comments", editor_scene(task_id, "#tasks-comments-list")),
        ("task-editor-markdown", editor_scene(task_id, ".task-desc-row", markdown_rendered)),
        ("task-share-popover", share_pop(task_id)),
        ("task-attach-picker", attach_picker(task_id)),
        ("task-attach-removal", removal_confirm(task_id)),
        ("task-editor-new", new_task),
        ("task-editor-unsaved", unsaved_question),
        ("task-editor-running-expanded", running_task(d)),
        ("task-editor-repeat-menu", repeat_menu_upwards),
        ("task-editor-move-to-todo", move_to_todo_question),
    ]
    # One page load per theme, the scenes one after the other on it: a
    # reload per scene would leave the earlier page's event streams open.
    shots = {}
    for theme in THEMES:
        use_theme(p, theme)
        still(p)
        for name, show in scenes:
            reset(p)
            after = show(p)
            shots[name, theme] = keep_screenshot(p, "%s-%s" % (name, theme), lambda shot: True)
            if after:
                after()
    assert not [t for t in service_tasks(d) if t["title"] == "Draft the March newsletter"], "an unanswered question saved"
    # Dictation is offered exactly when the web view has speech recognition.
    offered = p.execute("return !!(window.SpeechRecognition || window.webkitSpeechRecognition)")
    assert p.execute("return !!document.getElementById('tasks-desc-mic')") == offered, offered
    for name, _ in scenes:
        # The theme took: the window's corner is painted differently in each.
        assert shots[name, "dark"][2](4, 4) != shots[name, "light"][2](4, 4), "%s: the same in both themes" % name
