"""Files and background alerts with the real program and the stand-in: a file
dropped on the window uploads with progress toasts and shows in the Files
list; a watched folder's new file is uploaded once; what the service pushes
(an inbox event, a desktop notification, a feed item) reaches the user as
toasts and desktop notifications on the session bus. Screenshots of the
Files, Agents, Agent Inbox and Gleanwire panels in both themes."""
import json
import os
import time

from harness import drag_files_onto_window, http, wait_until
from screens import both_themes, click, colours_in, wait_screen, THEMES
from signin_helpers import launch_signed_in

ALERTS_ON = {"bf_desktop_notif_prefs_v1": json.dumps({"desktopEnabled": True})}


def push(desktop, what, body):
    return http("POST", desktop.service_url + "/__fake/" + what, body)


def toasts(p):
    return p.execute("return [...document.querySelectorAll('#notif-container .notif-text')].map(e => e.textContent)")


def seen_toasts(p):
    """Every toast text shown since the page loaded (toasts leave after 3.5 s)."""
    p.execute("""
      if (window.__e2e_toasts) return;
      window.__e2e_toasts = [];
      const note = (n) => {
        if (n.nodeType !== 1) return;
        const toasts = n.classList.contains('notif') ? [n] : [...n.querySelectorAll('.notif')];
        for (const t of toasts) {
          if (t.__e2e_seen) continue;
          t.__e2e_seen = true;
          const text = t.querySelector('.notif-text');
          if (text) window.__e2e_toasts.push(text.textContent);
        }
      };
      new MutationObserver((records) => records.forEach((r) => r.addedNodes.forEach(note)))
        .observe(document.body, {childList: true, subtree: true});""")
    return lambda: p.execute("return window.__e2e_toasts")


def uploads(desktop):
    return [r for r in desktop.service_requests() if r["path"] == "/desktop/vaultry/upload"]


PANEL_ROOTS = {"files": "#vaultry-file-list", "agents": "#agents-list", "inbox": "#inbox-sections",
               "gleanwire": "#gleanwire-root"}


def show_panel(name):
    def show(p):
        # After the reload the session is restored first; the start-up panel
        # would replace one shown before.
        wait_screen(p, "app")
        # (The Agents and Agent Inbox items show once the Navigator knows the agents.)
        p.execute("switchPanel(arguments[0])", name)
        wait_until(lambda: p.execute("return document.querySelector(arguments[0]) !== null", PANEL_ROOTS[name]), 10,
                   message="the %s panel" % name)
        time.sleep(0.4)
    return show


def test_drop_watch_and_alerts(desktop):
    p = launch_signed_in(desktop, ALERTS_ON)
    shown = seen_toasts(p)
    # What the service pushes right after sign-in reaches the first poll round (5 s).
    pushed = push(desktop, "inbox/push", {"text": "Summarise the Q3 review"})
    push(desktop, "notifications/push", {"title": "Nightly build", "message": "All 212 checks passed"})

    # A drop on the Upload panel: progress toasts, a desktop alert, the Files list.
    click(p, '.sidebar-item[data-panel="upload"]')
    report = desktop.path("Q3 report.pdf")
    with open(report, "wb") as f:
        f.write(b"%PDF-1.4 stand-in\n" * 200)
    drag_files_onto_window(desktop, p, [report])
    wait_until(lambda: "Uploaded Q3 report.pdf" in shown(), 15, message="the upload's toasts (%s)" % shown())
    assert "Uploading Q3 report.pdf (1/1)..." in shown(), "toasts %s" % shown()
    wait_until(lambda: p.execute("return [...document.querySelectorAll('.vaultry-name')].map(e => e.textContent)")
               == ["Q3 report.pdf"], 10, message="the file in the Files list")
    assert len(uploads(desktop)) == 1, "%d uploads" % len(uploads(desktop))
    wait_until(lambda: {"summary": "Upload completed", "body": "Q3 report.pdf"}
               in [{k: n[k] for k in ("summary", "body")} for n in desktop.notifications()], 10,
               message="the upload's desktop notification (%s)" % desktop.notifications())

    # The first poll round: the inbox event becomes one toast, the notification
    # one desktop alert (and a toast), acknowledged once. (On a busy machine the
    # first round may come before the push; the next one is 30 s later.)
    try:
        wait_until(lambda: "New inbox item: Summarise the Q3 review" in shown(), 45, message="the inbox toast")
    except Exception:
        polls = [r["body"] for r in desktop.service_requests() if r["path"] == "/bridge/inbox/events"]
        again = http("POST", desktop.service_url + "/bridge/inbox/events", json.loads(polls[0])) if polls else None
        raise AssertionError("no inbox toast; toasts %s; pushed %s; polls %s; the same poll now %s" % (
            shown(), pushed["created_at"], polls, again))
    wait_until(lambda: any(n["summary"] == "Nightly build" and n["body"] == "All 212 checks passed"
                           for n in desktop.notifications()), 45, message="the pushed notification")
    acks = [r for r in desktop.service_requests() if r["path"] == "/bridge/desktop/notifications/ack"]
    wait_until(lambda: [json.loads(r["body"]) for r in desktop.service_requests()
                        if r["path"] == "/bridge/desktop/notifications/ack"] == [{"ids": ["dn-1"]}], 5,
               message="one acknowledgement (%s)" % acks)
    assert shown().count("New inbox item: Summarise the Q3 review") == 1, "toasts %s" % shown()
    assert p.execute("return document.getElementById('inbox-badge').textContent") == "1", "the inbox badge"

    # A watched folder: its new file is uploaded once, without asking.
    folder = desktop.path("Drop box")
    os.makedirs(folder)
    p.invoke("watch_folder", {"req": {"path": folder, "recursive": True}})
    click(p, '.sidebar-item[data-panel="files"]')
    with open(os.path.join(folder, "scan-001.png"), "wb") as f:
        f.write(b"\x89PNG stand-in")
    wait_until(lambda: "Auto-uploading scan-001.png…" in shown(), 10, message="the automatic upload")
    wait_until(lambda: "scan-001.png" in p.execute(
        "return [...document.querySelectorAll('.vaultry-name')].map(e => e.textContent)"), 10,
        message="the watched file in the list")
    time.sleep(1.5)
    assert len(uploads(desktop)) == 2, "the watched file was uploaded %d times" % (len(uploads(desktop)) - 1)

    # A feed item pushed on the live stream: the bell's dot and a desktop alert
    # (the feed panel is not shown).
    push(desktop, "gleanwire/push", {"type": "task_run", "title": "Task T-42 finished",
                                     "preview": "The **Q3 summary** is ready", "data": {"task_code": "T-42"}})
    wait_until(lambda: p.execute("return !document.getElementById('gleanwire-dot').classList.contains('hidden')"),
               10, message="the bell's dot")
    wait_until(lambda: any(n["summary"] == "Task T-42 finished" for n in desktop.notifications()), 10,
               message="the feed item's desktop notification (%s)" % desktop.notifications())

    # Screenshots, both themes: Files with an upload in progress, Agents with
    # a menu open, the Agent Inbox, the feed.
    n = [0]

    def files_uploading(q):
        show_panel("files")(q)
        n[0] += 1
        with open(os.path.join(folder, "contract-%d.pdf" % n[0]), "wb") as f:
            f.write(b"%PDF stand-in\n" * 4000)
        wait_until(lambda: any(t.startswith("Uploaded contract-") for t in toasts(q)), 10, message="upload toasts")

    def agents_menu(q):
        show_panel("agents")(q)
        q.execute("document.querySelector('[data-agent-menu=\"agent-1\"]').click()")
        time.sleep(0.3)

    push(desktop, "gleanwire/push", {"type": "chat_turn", "title": "Nova replied in “Launch plan”",
                                     "preview": "Here is the *draft* timeline", "data": {"conversation_id": "c-1"}})
    push(desktop, "inbox/push", {"text": "Draft the onboarding checklist", "intent": "desktop-quick-task"})
    for name, show in (("files-uploading", files_uploading), ("agents-menu", agents_menu),
                       ("agent-inbox", show_panel("inbox")), ("gleanwire-feed", show_panel("gleanwire"))):
        shots = both_themes(p, name, show=show)
        for theme, shot in shots.items():
            width, height, pixel = shot
            # The panel's background at its right edge, clear of toasts and their shadows.
            assert pixel(width - 3, 200) == THEMES[theme], "%s-%s: background %s" % (name, theme, pixel(width - 3, 200))
            assert len(colours_in(shot)) >= 8, "%s-%s looks blank" % (name, theme)
