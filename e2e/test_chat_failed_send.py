"""A message sent while the service fails is never lost, as a whole program:
the send answered 500 shows failed with Retry, and stays so after another
participant's turns, a cut of the live stream (the conversation is fetched
again on its return), the conversation reopened from the history and the
page loaded again; Retry sends it once the service answers."""
import json

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import http, wait_until
from screens import both_themes
from signin_helpers import sign_in

SHARED = "conv-2"
MESSAGE = "Book the venue for Friday"


def rows(p):
    return p.query("""
      return [...document.querySelectorAll('#qc-messages .qc-row')].map((row) => {
        if (row.querySelector('.qc-typing')) return '…';
        const author = row.querySelector('.qc-author-label');
        const bubble = row.querySelector('.qc-bubble');
        const text = ((bubble || {}).textContent || '').trim();
        const retry = row.querySelector('.qc-retry') ? ' [Retry]' : '';
        return (author ? author.textContent + ': ' : '') + (bubble && bubble.classList.contains('failed') ? 'failed: ' : '') + text + retry;
      });""")


def kept(p):
    """The user's message, then its failed reply with Retry, at the end of the list."""
    r = rows(p)
    return len(r) >= 2 and r[-2] == MESSAGE and r[-1].startswith("failed: ") and r[-1].endswith("[Retry]") and r


def live_watchers(desktop):
    return http("GET", desktop.service_url + "/__fake/quick-chat/live/" + SHARED)["watching"]


def open_from_history(p, conv_id):
    entry = '#qc-history-list .qc-history-item[data-id="%s"]' % conv_id
    wait_until(lambda: p.execute("return !!document.querySelector(arguments[0])", entry), 15, message="the history entry " + conv_id)
    p.driver.find_element(By.CSS_SELECTOR, entry).click()
    wait_until(lambda: p.execute("return !document.querySelector('#qc-messages .qc-spinner, #qc-messages .spinner')"
                                 " && document.getElementById('qc-input') !== null"), 15, message="the conversation to load")


def other_turn(desktop, text, reply):
    http("POST", desktop.service_url + "/__fake/quick-chat/live/%s/turn" % SHARED,
         {"author_name": "Sam", "text": text, "reply": reply, "pause_ms": 0})


def test_a_send_answered_500_stays_failed_with_retry_through_a_stream_cut_a_reopen_and_a_reload(desktop):
    http("POST", desktop.service_url + "/__fake/quick-chat/history", {"count": 4})
    http("POST", desktop.service_url + "/app/quick-chat/conversations/%s/share" % SHARED, {"shareMode": "chat"})
    other_turn(desktop, "What is on the agenda?", "Budget first, then the venue.")
    p = desktop.launch()
    sign_in(desktop, p)
    open_from_history(p, SHARED)
    wait_until(lambda: live_watchers(desktop) == 1, 15, message="the live stream")

    # The service answers the send with 500.
    desktop.service_reply("POST", "/app/quick-chat", 500, '{"error": "upstream unavailable"}')
    field = p.driver.find_element(By.CSS_SELECTOR, "#qc-input")
    field.click()
    field.send_keys(MESSAGE)
    field.send_keys(Keys.ENTER)
    wait_until(lambda: kept(p), 15, message="the failed send with Retry (now %r)" % rows(p))

    # Another participant's turn arrives live after it; then the live stream
    # is cut, a turn is played while it is away, and the stream comes back:
    # the page fetches the conversation again.
    other_turn(desktop, "Can you add travel costs?", "Added travel costs to the budget.")
    wait_until(lambda: "Sam: Can you add travel costs?" in rows(p), 10, message="Sam's turn (now %r)" % rows(p))
    fetches = lambda: len([r for r in desktop.service_requests()
                           if r["method"] == "GET" and r["path"] == "/app/quick-chat/conversations/" + SHARED])
    before = fetches()
    http("POST", desktop.service_url + "/__fake/quick-chat/live/%s/drop" % SHARED, {})
    other_turn(desktop, "And the catering?", "Catering is in the budget too.")
    wait_until(lambda: fetches() > before and "Sam: And the catering?" in rows(p), 20,
               message="the conversation fetched after the stream came back (now %r)" % rows(p))
    wait_until(lambda: kept(p), 5, message="the failed send after the refresh (now %r)" % rows(p))
    assert rows(p).count(MESSAGE) == 1, rows(p)

    # Another conversation, then this one again from the history.
    open_from_history(p, "conv-1")
    assert MESSAGE not in rows(p), rows(p)
    open_from_history(p, SHARED)
    wait_until(lambda: kept(p), 10, message="the failed send after reopening (now %r)" % rows(p))
    assert rows(p)[:2] == ["Sam: What is on the agenda?", "Budget first, then the venue."], rows(p)

    # The page loads again (as it does when the user signs in again).
    p.driver.refresh()
    wait_until(lambda: p.execute("return document.readyState") == "complete", 15, message="the page to reload")
    open_from_history(p, SHARED)
    wait_until(lambda: kept(p), 10, message="the failed send after a reload (now %r)" % rows(p))
    assert rows(p).count(MESSAGE) == 1, rows(p)

    def failed_send(program):
        open_from_history(program, SHARED)
        wait_until(lambda: kept(program), 10, message="the failed send (now %r)" % rows(program))
    both_themes(p, "chat-failed-send", show=failed_send)

    # The service answers again: Retry sends it, and the reply replaces the failure.
    answer = "".join("event: %s\ndata: %s\n\n" % (name, json.dumps(data)) for name, data in [
        ("start", {"turnId": "turn-retry", "conversationId": SHARED}),
        ("delta", {"text": "Booked for Friday."}),
        ("done", {"conversationId": SHARED, "reply": "Booked for Friday."})])
    desktop.service_reply("POST", "/app/quick-chat", 200, answer, content_type="text/event-stream")
    p.driver.find_element(By.CSS_SELECTOR, "#qc-messages .qc-retry").click()
    wait_until(lambda: rows(p)[-2:] == [MESSAGE, "Booked for Friday."], 15, message="the retried send's reply (now %r)" % rows(p))
    assert not [r for r in rows(p) if r.startswith("failed: ")], rows(p)
