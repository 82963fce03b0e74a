"""The task editor in the real program against the stand-in: a task made with
a tag, a schedule and a file uploaded from disk keeps them when reopened; its
attachments open through the shell (a script is only revealed); the export
writes the board to the chosen file. Screenshots of the toolbar menus, the
editor, the share dialog and the comments in both themes."""
import json
import os

from harness import http, wait_until
from screens import both_themes, click, sign_in

# The stand-in shell: a handler for plain text and one for folders, each
# writing down what it was asked to open.
MIME_DEFAULTS = {"text/plain": "e2e-text.desktop", "inode/directory": "e2e-folder.desktop"}


def install_file_handlers(d):
    log = d.path("shell-opened.txt")
    apps = d.path("data", "applications")
    script = d.path("shell-open.sh")
    with open(script, "w") as f:
        f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % log)
    os.chmod(script, 0o755)
    for mime, desktop in MIME_DEFAULTS.items():
        with open(os.path.join(apps, desktop), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=E2E %s\nExec=%s %%f\nMimeType=%s;\n" % (mime, script, mime))
    with open(d.path("config", "mimeapps.list"), "a") as f:
        for mime, desktop in MIME_DEFAULTS.items():
            f.write("%s=%s\n" % (mime, desktop))

    def opened():
        try:
            with open(log) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []
    return opened


def service_task(d, title):
    tasks = [t for t in http("GET", d.service_url + "/__fake/tasks")["tasks"] if t["title"] == title]
    return tasks[0] if tasks else None


def press(p, selector):
    """Clicks in the page (the editor's body scrolls inside the dialog)."""
    assert p.execute("const e = document.querySelector(arguments[0]); if (!e) return false;"
                     "e.scrollIntoView({block: 'center'}); e.click(); return true;", selector), "no %s" % selector


def pick(p, picker, value):
    press(p, "#%s .task-picker-trigger" % picker)
    press(p, '#%s .task-picker-option[data-value="%s"]' % (picker, value))


def open_board(p):
    p.execute("switchPanel('tasks')")
    wait_until(lambda: p.execute("return document.querySelectorAll('#tasks-board .task-card').length") > 0, 15,
               message="the board's cards")


def open_task(p, task_id):
    press(p, '.task-card[data-task-id="%s"]' % task_id)
    wait_until(lambda: p.execute("return document.getElementById('tasks-edit-title')?.value"), 10,
               message="the editor")


def close_editor(p):
    p.execute("document.activeElement?.blur()")
    press(p, ".task-modal-close")
    wait_until(lambda: not p.execute("return !!document.getElementById('tasks-edit-title')"), 10,
               message="the editor to close")


def attachment_names(p):
    return p.execute("return [...document.querySelectorAll('#tasks-attach-list .task-attach-row')]"
                     ".map((r) => r.textContent)")


def test_task_with_tag_schedule_and_attachment_survives_a_reopen(desktop, tmp_path):
    d = desktop
    shell_opened = install_file_handlers(d)
    notes = tmp_path / "meeting-notes.txt"
    notes.write_text("Agenda: the launch\n")
    script = tmp_path / "deploy.sh"
    script.write_text("#!/bin/sh\necho deploy\n")
    p = d.launch()
    sign_in(p)
    open_board(p)

    # The uploads stand in for the native file dialog's choice; the picker
    # then lists them from the file store like any stored file.
    uploaded = p.invoke("upload_to_vaultry", {"paths": [str(notes), str(script)]})
    assert len(uploaded["uploaded"]) == 2 and not uploaded.get("failed"), uploaded

    click(p, ".task-new-btn")
    wait_until(lambda: p.execute("return !!document.getElementById('tasks-edit-title')"), 10, message="the editor")
    p.driver.find_element("css selector", "#tasks-edit-title").send_keys("Prepare the launch meeting")
    p.driver.find_element("css selector", "#tasks-edit-tags-input").send_keys("launch,")
    pick(p, "tasks-edit-assignee", "agent:agent-1")
    press(p, "#tasks-sched-toggle")
    pick(p, "tasks-sched-kind", "daily")
    p.execute("const t = document.getElementById('tasks-sched-time'); t.value = '07:30';"
              "t.dispatchEvent(new Event('input', {bubbles: true})); t.dispatchEvent(new Event('change', {bubbles: true}));")
    press(p, "#tasks-attach-toggle")
    press(p, "#tasks-attach-collapse > button.task-btn")
    wait_until(lambda: p.execute("return document.querySelectorAll('.task-attach-pick-row').length") >= 2, 10,
               message="the store's files in the picker")
    for name in ("meeting-notes.txt", "deploy.sh"):
        p.execute("[...document.querySelectorAll('.task-attach-pick-row')]"
                  ".find((r) => r.textContent.includes(arguments[0])).click()", name)
    press(p, "#tasks-attach-confirm-btn")
    wait_until(lambda: len(attachment_names(p)) == 2, 10, message="the staged attachments")
    press(p, "#tasks-save-btn")

    made = wait_until(lambda: service_task(d, "Prepare the launch meeting"), 10, message="the task at the service")
    task_id = made["id"]
    wait_until(lambda: (service_task(d, "Prepare the launch meeting") or {}).get("attachment_count") == 2, 10,
               message="both attachments at the service")
    stored = service_task(d, "Prepare the launch meeting")
    assert stored["tags"] == ["launch"], stored
    assert stored["assignee_agent_id"] == "agent-1", stored
    assert stored["schedule"]["summary"] == "Daily at 07:30", stored
    schedule = [r for r in d.service_requests() if r["method"] == "PUT" and r["path"] == "/app/tasks/%s/schedule" % task_id]
    assert json.loads(schedule[0]["body"])["kind"] == "daily", schedule
    assert not [r for r in d.service_requests() if r["method"] == "DELETE" and r["path"].endswith("/schedule")], (
        "a new task sent a schedule delete")

    # Reopened from the board, the editor shows what was saved.
    if p.execute("return !!document.getElementById('tasks-edit-title')"):
        close_editor(p)
    wait_until(lambda: p.execute("return !!document.querySelector('.task-card[data-task-id=\"%s\"]')" % task_id), 10,
               message="the new card")
    open_task(p, task_id)
    assert p.execute("return document.getElementById('tasks-edit-title').value") == "Prepare the launch meeting"
    tags = p.execute("return [...document.querySelectorAll('#tasks-edit-tags-list .task-chip')].map((c) => c.textContent)")
    assert any("launch" in t for t in tags), tags
    wait_until(lambda: p.execute("return document.getElementById('tasks-sched-kind')?.dataset.value") == "daily", 10,
               message="the stored schedule in the form")
    assert p.execute("return document.getElementById('tasks-sched-time').value") == "07:30"
    names = wait_until(lambda: attachment_names(p) if len(attachment_names(p)) == 2 else None, 10,
                       message="the attachments of the reopened task")
    assert any("meeting-notes.txt" in n for n in names) and any("deploy.sh" in n for n in names), names

    # Opening from the list: the text file goes to its application, the
    # script's folder is only shown.
    ids = p.execute("return Object.fromEntries([...document.querySelectorAll('#tasks-attach-list .task-attach-name-link')]"
                    ".map((b) => [b.textContent, b.dataset.id]))")
    for name in ("meeting-notes.txt", "deploy.sh"):
        p.execute("[...document.querySelectorAll('#tasks-attach-list .task-attach-name-link')]"
                  ".find((b) => b.textContent === arguments[0]).click()", name)
        wait_until(lambda: len(shell_opened()) == (1 if name.endswith(".txt") else 2), 10,
                   message="the shell asked to open %s" % name)
    asked = shell_opened()
    assert asked[0].endswith("/%s/meeting-notes.txt" % ids["meeting-notes.txt"]), asked
    assert asked[1].rstrip("/").endswith("/" + ids["deploy.sh"]), "not the script's folder: %s" % asked
    toasts = wait_until(lambda: p.execute(
        "return [...document.querySelectorAll('#notif-container .notif-text')].map((e) => e.textContent)"), 5)
    assert any("deploy.sh" in t for t in toasts), toasts

    # Export: the command the toolbar's dialog calls once the native save
    # dialog has answered; the file is the board's CSV.
    close_editor(p)
    dest = tmp_path / "tasks.csv"
    written = p.invoke("export_tasks", {"args": {"format": "csv", "destPath": str(dest)}})
    assert written == str(dest), written
    lines = dest.read_text().splitlines()
    assert lines[0].startswith("id,title,status"), lines[:2]
    assert any(line.startswith(task_id + ",Prepare the launch meeting,todo") for line in lines), lines
