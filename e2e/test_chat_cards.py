"""The cards of agent actions as a whole program: the stand-in plays a turn
carrying one card of every kind through the native stream; the page draws
them, the proposals are created on the service through the pass-through
commands, the live browser and the paid-plan checkout open in the browser,
and the sponsored card's frame sizes itself (its impression beacon is the
browser tests' part: the web view sends no active request from the program's
secure page to the stand-in's plain-HTTP address). Screenshots of the cards in
both themes."""
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import http, wait_until
from screens import THEMES, both_themes, click, colours_in, sign_in

LAST = "#qc-messages .qc-row.assistant:last-of-type"


def arm_cards(desktop):
    http("POST", desktop.service_url + "/__fake/quick-chat/cards", {})


def send(p, text):
    wait_until(lambda: p.execute("return !!document.getElementById('qc-input')"), 15, message="the chat composer")
    field = p.driver.find_element(By.CSS_SELECTOR, "#qc-input")
    field.click()
    field.send_keys(text)
    field.send_keys(Keys.ENTER)


def wait_turn_done(p, replies, timeout=40):
    wait_until(lambda: p.execute(
        "return document.querySelectorAll('#qc-messages .qc-row.assistant').length === arguments[0]"
        " && !document.querySelector('.qc-streaming') && document.getElementById('qc-send').title === 'Send'", replies),
        timeout, message="reply %d to finish" % replies)


def requests_to(desktop, path, method=None):
    return [r for r in desktop.service_requests() if r["path"] == path and (method is None or r["method"] == method)]


def cards_turn(desktop, p, replies=1):
    arm_cards(desktop)
    send(p, "Plan my trip to Lyon")
    wait_turn_done(p, replies)
    wait_until(lambda: p.execute("return !!document.querySelector(arguments[0] + ' .qc-ad-card')", LAST), 10,
               message="the sponsored card")


def test_cards_from_the_stand_in_stream_are_drawn_and_answered(desktop):
    p = desktop.launch()
    sign_in(p)
    cards_turn(desktop, p)

    drawn = p.execute("""
      const row = document.querySelector(arguments[0]);
      const q = (s) => row.querySelectorAll(s).length;
      return {
        kinds: [...row.querySelectorAll('.qc-reply-foot ~ *')].map((e) => e.className.split(' ')[0]),
        thumbs: [...row.querySelectorAll('.qc-frame-thumb')].map((i) => i.complete && i.naturalWidth > 0),
        note: row.querySelector('.qc-takeover-note').textContent,
        mcp: q('.qc-mcp-choicegroup .qc-suggest'),
        chips: [...row.querySelectorAll('.qc-chip-open')].map((b) => b.textContent.trim()),
        create: row.querySelector('.qc-task-proposal .qc-proposal-create').textContent,
        schedule: row.querySelector('.qc-proposal-schedule').textContent.trim(),
        frame: !!row.querySelector('.qc-ad-card iframe.qc-ad-iframe'),
      };""", LAST)
    assert drawn["kinds"] == ["qc-clarify", "qc-suggestions", "qc-frames-btn", "qc-takeover", "qc-suggestions", "qc-suggestions",
                              "qc-suggestions", "qc-created", "qc-created", "qc-proposal", "qc-proposal"], drawn
    assert drawn["thumbs"] == [True, True, True], drawn
    assert drawn["note"] == "I need a login. Open the live browser to finish that step, then reply continue.", drawn
    assert drawn["mcp"] == 3, drawn
    assert drawn["chips"] == ["View Task T-1042", "View Page lyon-trip-brief"], drawn
    assert drawn["create"] == "Create 3 tasks", drawn
    assert drawn["schedule"] == "Weekly on Mon, Thu at 8:30 AM · email", drawn
    assert drawn["frame"], drawn

    # The sponsored frame runs its own height report.
    wait_until(lambda: p.execute("return document.querySelector('iframe.qc-ad-iframe').style.height") not in ("", None), 10,
               message="the frame's height")
    height = int(p.execute("return parseInt(document.querySelector('iframe.qc-ad-iframe').style.height, 10)"))
    assert 60 <= height <= 400, height
    # Its script runs in an opaque origin: the bridge answers it nothing.
    p.driver.switch_to.frame(p.driver.find_element(By.CSS_SELECTOR, "iframe.qc-ad-iframe"))
    try:
        inside = p.driver.execute_async_script("""
          const done = arguments[arguments.length - 1];
          let storage;
          try { storage = typeof localStorage.getItem('cv_theme'); } catch (e) { storage = 'refused'; }
          const bridge = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.corvane;
          if (!bridge) return done({storage, bridge: 'absent'});
          Promise.resolve().then(() => bridge.postMessage({cmd: 'get_app_info', args: {}}))
            .then((v) => done({storage, bridge: 'answered', value: v}), (e) => done({storage, bridge: 'refused', error: String(e)}));""")
    finally:
        p.driver.switch_to.default_content()
    assert inside["storage"] == "refused" and inside["bridge"] in ("absent", "refused"), inside

    # The proposed tasks are made on the service, then the chat asks where to start.
    click(p, LAST + " .qc-task-proposal .qc-proposal-create")
    wait_until(lambda: p.execute("return !!document.querySelector('.qc-task-proposal.is-committed')"), 10, message="the tasks created")
    assert p.execute("return document.querySelector('.qc-task-proposal .qc-proposal-done').textContent.trim()") == \
        "Created 3 tasks linked to the project brief"
    commit = requests_to(desktop, "/app/projects/prj-lyon/wizard/commit", "POST")
    assert len(commit) == 1, commit
    assert len(requests_to(desktop, "/app/tasks", "POST")) == 3
    wait_turn_done(p, 2)
    sent = [r for r in requests_to(desktop, "/app/quick-chat", "POST")]
    assert '"The tasks are created — what should I start with first?"' in sent[-1]["body"], sent[-1]["body"]

    # The runbook, made in the runbooks of the service.
    first = "#qc-messages .qc-row.assistant:nth-child(2)"
    click(p, first + " .qc-rbk-proposal .qc-proposal-create")
    wait_until(lambda: p.execute("return !!document.querySelector('.qc-rbk-proposal.is-committed')"), 10, message="the runbook created")
    assert p.execute("return document.querySelector('.qc-rbk-proposal .qc-proposal-done').textContent.trim()") == "Runbook created & scheduled"
    assert len(requests_to(desktop, "/app/runbooks", "POST")) == 1

    # The live browser, then the paid-plan checkout (through the chat's
    # pass-through command), open in the browser.
    click(p, first + " .qc-takeover .btn-primary")
    wait_until(lambda: desktop.service_url + "/live-browser/session-1" in desktop.opened_links(), 10, message="the live browser opened")
    p.execute("arguments[0].scrollIntoView({block: 'center'})", p.driver.find_element(By.CSS_SELECTOR, first + " .qc-ad-card"))
    click(p, first + " .qc-ad-remove")
    click(p, "#qc-ad-upgrade-modal [data-qc-ad-upgrade]")
    wait_until(lambda: desktop.service_url + "/checkout/monthly" in desktop.opened_links(), 10, message="the checkout opened")
    assert not p.execute("return document.getElementById('qc-ad-upgrade-modal')")

    # Opened again from the history, the conversation shows the cards the
    # service keeps on its reply, the runbook as created.
    conv = [e["payload"]["data"] for e in p.events("quick-chat-stream") if e["payload"]["event"] == "start"][0]["conversationId"]
    p.execute("quickChatNew()")
    wait_until(lambda: not p.execute("return document.querySelector('#qc-messages .qc-row')"), 5, message="a new chat")
    click(p, '#qc-history-list .qc-history-item[data-id="%s"]' % conv)
    wait_until(lambda: p.execute("return !!document.querySelector(arguments[0] + ' .qc-rbk-proposal')", first), 10,
               message="the conversation again")
    again = p.execute("""
      const row = document.querySelector(arguments[0]);
      return [!!row.querySelector('.qc-clarify'), !!row.querySelector('.qc-takeover'),
              row.querySelector('.qc-rbk-proposal .qc-proposal-done').textContent.trim()];""", first)
    assert again == [True, True, "Runbook created & scheduled"], again


def test_screenshots_of_the_cards_in_both_themes(desktop):
    p = desktop.launch()
    sign_in(p)

    def at(selector):
        def show(program):
            cards_turn(desktop, program)
            program.execute("document.querySelector(arguments[0]).scrollIntoView({block: 'start'})", LAST + " " + selector)
            time.sleep(0.5)
        return show

    def frames_viewer(program):
        cards_turn(desktop, program)
        click(program, LAST + " .qc-frames-btn")
        time.sleep(1.2)  # the caption types itself

    for name, how in (("chat-cards-top", at(".qc-clarify")), ("chat-cards-actions", at(".qc-mcp-choicegroup")),
                      ("chat-cards-proposals", at(".qc-task-proposal")), ("chat-cards-sponsored", at(".qc-rbk-proposal .qc-proposal-hint")),
                      ("chat-cards-frames", frames_viewer)):
        shots = both_themes(p, name, show=how)
        for theme, shot in shots.items():
            assert len(colours_in(shot)) >= 12, (name, theme)
