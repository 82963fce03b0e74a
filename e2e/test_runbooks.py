"""Runbooks with the real program and the stand-in service: a runbook with
two steps and a schedule, played from its detail until the run finishes;
screenshots of the list and the detail in both themes."""
import json

from harness import http, wait_until
from screens import both_themes, click, sign_in


def runbooks_request(p, method, path, body=None):
    args = {"method": method, "path": path}
    if body is not None:
        args["body"] = body
    answer = p.invoke("runbooks_request", {"args": args})
    assert answer["status"] < 400, "%s %s answered %s" % (method, path, answer)
    return answer["json"]


def text_of(p, selector):
    return p.execute("const el = document.querySelector(arguments[0]); return el ? el.textContent : null", selector)


def test_a_runbook_with_two_steps_and_a_schedule_plays_to_the_end(desktop):
    p = desktop.launch()
    sign_in(p)
    http("POST", desktop.service_url + "/__fake/runbooks/step-ms", {"ms": 1500})
    created = runbooks_request(p, "POST", "/app/runbooks", {
        "name": "Morning brief", "description": "Collect the news, then write the brief.",
        "successCondition": "", "color": "#10b981", "projectId": None})
    rid = created["runbook"]["id"]
    for task, title in (("t1", "Collect the news"), ("t2", "Write the brief")):
        runbooks_request(p, "POST", "/app/runbooks/%s/tasks" % rid, {"taskId": task, "title": title})
    runbooks_request(p, "PUT", "/app/runbooks/%s/triggers" % rid, {
        "scheduleEnabled": True, "scheduleKind": "daily", "atHour": 9, "atMinute": 0, "timezone": "America/Chicago",
        "daysOfWeek": [], "webhookEnabled": False, "webhookAuth": "secret", "postbackUrl": ""})

    def open_list(program):
        # Start-up may still be entering its own panel: switch until the list shows.
        def shown():
            if text_of(program, "#runbooks-root") is None:
                program.execute("window.switchPanel('runbooks')")
            return text_of(program, "[data-rbk-open]") is not None
        wait_until(shown, 10, interval=0.2, message="the runbook tile")

    open_list(p)
    assert "Daily at 9:00 AM" in text_of(p, "[data-rbk-open]"), text_of(p, "[data-rbk-open]")
    both_themes(p, "runbooks-list", show=open_list)

    def open_detail(program):
        open_list(program)
        click(program, '[data-rbk-open="%s"]' % rid)
        wait_until(lambda: text_of(program, '[data-rbk-action="play"]') is not None, 10, message="the detail")

    open_detail(p)
    click(p, '[data-rbk-action="play"]')
    wait_until(lambda: "Running… step 1 of 2" in (text_of(p, ".rbk-progress") or ""), 10, message="the run to start")
    wait_until(lambda: "step 2 of 2" in (text_of(p, ".rbk-progress") or ""), 10, message="the second step")
    wait_until(lambda: "Run succeeded" in (text_of(p, ".rbk-progress") or ""), 15, message="the run to finish")
    wait_until(lambda: text_of(p, "[data-rbk-run]") is not None, 10, message="the run in the history")
    assert "Succeeded" in text_of(p, "[data-rbk-run]") or "succeeded" in text_of(p, "[data-rbk-run]")
    click(p, '[data-rbk-output="%s"]' % p.execute("return document.querySelector('[data-rbk-output]').dataset.rbkOutput"))
    wait_until(lambda: "see the report" in (text_of(p, ".rbk-output") or ""), 5, message="the step's output")
    both_themes(p, "runbook-detail", show=lambda program: (open_detail(program), click(program, "[data-rbk-run]"),
                                                           wait_until(lambda: text_of(program, ".rbk-record") is not None, 10,
                                                                      message="the run's steps")))


def test_an_inbox_is_created_filtered_and_its_activity_shown(desktop):
    p = desktop.launch()
    sign_in(p)

    def open_inboxes(program):
        def shown():
            if text_of(program, "#mailboxes-root") is None:
                program.execute("window.switchPanel('mailboxes')")
            return text_of(program, "#mbx-new-local") is not None or text_of(program, "[data-mbx-card]") is not None
        wait_until(shown, 10, interval=0.2, message="the inboxes panel")

    open_inboxes(p)
    p.execute("document.getElementById('mbx-new-local').value = '  Support.Desk '")
    click(p, "[data-mbx-create]")
    wait_until(lambda: text_of(p, "#mbx-overlay .mbx-address") == "support.desk@mail.brindlefox.com", 10,
               message="the quick-start dialog")
    prompt = p.execute("return document.getElementById('mbx-qs-prompt').value")
    assert "X-API-Key: mbx_" in prompt and desktop.service_url + "/mailbox/messages" in prompt, prompt
    click(p, "[data-mbx-qs-close]")
    inbox = p.invoke("mailboxes_request", {"args": {"method": "GET", "path": "/app/mailboxes"}})["json"][0]
    masked = text_of(p, '[data-mbx-key="%s"]' % inbox["id"])
    assert masked.startswith(inbox["api_key"][:8]) and inbox["api_key"] not in masked, masked

    # Ignore a noisy sender; one e-mail kept, one ignored.
    p.invoke("mailboxes_request", {"args": {"method": "PUT", "path": "/app/mailboxes/%s/filters/settings" % inbox["id"],
                                            "body": {"filterMode": "ignore_matching"}}})
    p.invoke("mailboxes_request", {"args": {"method": "POST", "path": "/app/mailboxes/%s/filters" % inbox["id"],
                                            "body": {"action": "discard", "field": "from", "operator": "contains", "value": "noisy"}}})
    for sender, subject in (("ada@example.com", "<b>Invoice</b> #12"), ("noisy@spam.example", "Win big")):
        http("POST", desktop.service_url + "/__fake/mailboxes/%s/receive" % inbox["id"],
             {"from": sender, "subject": subject, "text": "hello"})

    def show_activity(program):
        open_inboxes(program)
        click(program, '[data-mbx-activity="%s"]' % inbox["id"])
        wait_until(lambda: program.execute("return document.querySelectorAll('#mbx-logs-overlay .mbx-ev').length") == 2, 10,
                   message="two activity rows")

    show_activity(p)
    labels = p.execute("return [...document.querySelectorAll('#mbx-logs-overlay .mbx-ev-label')].map(e => e.textContent)")
    assert labels == ["Ignored", "Received"], labels
    assert p.execute("return document.querySelectorAll('#mbx-logs-overlay b').length") == 0
    both_themes(p, "mailbox-activity", show=show_activity)
    both_themes(p, "mailboxes", show=open_inboxes)
