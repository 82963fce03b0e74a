"""A shared conversation followed live, as a whole program: opened from the
chat history, its live stream runs through the native relay, and a turn the
stand-in plays for another participant appears in the list; screenshots of
the history and of the live-share dialog in both themes."""
import time

from harness import http, wait_until
from screens import THEMES, both_themes, click
from signin_helpers import sign_in

SHARED = "conv-2"


def seed(desktop):
    """Six past conversations; the second shared live, with one earlier turn
    of another participant in it."""
    http("POST", desktop.service_url + "/__fake/quick-chat/history", {"count": 6})
    http("POST", desktop.service_url + "/app/quick-chat/conversations/%s/share" % SHARED, {"shareMode": "chat"})
    http("POST", desktop.service_url + "/__fake/quick-chat/live/%s/turn" % SHARED,
         {"text": "What is on the agenda?", "reply": "Budget first, then the venue.", "pause_ms": 0})


def rows(p):
    return p.execute("""
      return [...document.querySelectorAll('#qc-messages .qc-row')].map((row) => {
        if (row.querySelector('.qc-typing')) return '…';
        const author = row.querySelector('.qc-author-label');
        const text = (row.querySelector('.qc-bubble') || {}).textContent || '';
        return (author ? author.textContent + ': ' : '') + text.trim();
      });""")


def open_shared(p):
    entry = '#qc-history-list .qc-history-item[data-id="%s"]' % SHARED
    wait_until(lambda: p.execute("return !!document.querySelector(arguments[0])", entry), 15, message="the history entry")
    click(p, entry)
    wait_until(lambda: len(rows(p)) >= 2, 15, message="the shared conversation's messages")


def live_ready(p, count=1):
    return [e for e in p.events("quick-chat-live") if e["payload"]["event"] == "ready"][count - 1:]


def test_a_conversation_opened_from_the_history_follows_another_participants_turn(desktop):
    seed(desktop)
    p = desktop.launch()
    sign_in(desktop, p)
    open_shared(p)
    # The history marks it shared; the toggle shows it live.
    assert p.execute("return !!document.querySelector('#qc-history-list [data-id=\"%s\"] .bi-share-fill')" % SHARED)
    wait_until(lambda: live_ready(p), 15, message="the live stream's ready event")
    assert p.execute("return document.getElementById('qc-live-toggle').title") == "Live — manage sharing"
    stream_paths = [r["path"] for r in desktop.service_requests() if r["path"].startswith("/app/quick-chat/") and r["path"].endswith("/stream")]
    assert stream_paths == ["/app/quick-chat/conversations/%s/stream" % SHARED], stream_paths

    # Another participant asks; the stand-in plays the turn on the live stream.
    http("POST", desktop.service_url + "/__fake/quick-chat/live/%s/turn" % SHARED,
         {"author_name": "Sam", "text": "Can you add travel costs?", "reply": "Added travel costs to the budget.",
          "pause_ms": 700, "order": "done_first"})
    wait_until(lambda: "…" in rows(p), 10, message="the typing placeholder of Sam's turn (now %r)" % rows(p))
    expected = ["Sam: What is on the agenda?", "Budget first, then the venue.",
                "Sam: Can you add travel costs?", "Added travel costs to the budget."]
    wait_until(lambda: rows(p) == expected, 10, message="Sam's question and the reply (now %r)" % rows(p))
    time.sleep(0.5)
    assert rows(p) == expected, rows(p)
    kinds = [e["payload"]["event"] for e in p.events("quick-chat-live")]
    assert kinds[:1] == ["ready"] and kinds.count("message") == 2 and "turn_done" in kinds, kinds

    # The stream dropped by the service is reopened, and the reconnection
    # fetches the conversation again.
    fetched = lambda: len([r for r in desktop.service_requests() if r["method"] == "GET"
                           and r["path"] == "/app/quick-chat/conversations/" + SHARED])
    before = fetched()
    http("POST", desktop.service_url + "/__fake/quick-chat/live/%s/drop" % SHARED, {})
    wait_until(lambda: live_ready(p, 2), 15, message="the second ready event")
    wait_until(lambda: fetched() > before, 10, message="the conversation fetched after the reconnection")
    assert rows(p) == expected, rows(p)


def test_a_reload_ends_the_live_stream_the_old_page_opened(desktop):
    seed(desktop)
    p = desktop.launch()
    sign_in(desktop, p)
    open_shared(p)
    wait_until(lambda: live_ready(p), 15, message="the live stream's ready event")
    watching = lambda: http("GET", desktop.service_url + "/__fake/quick-chat/live/" + SHARED)["watching"]
    wait_until(lambda: watching() == 1, 5, message="the one stream open (%s)" % watching())

    # The page loads again (as after its web process ended) and opens the
    # conversation anew: only the new page's stream stays open.
    p.driver.refresh()
    wait_until(lambda: p.execute("return document.readyState") == "complete", 15, message="the page to reload")
    p.record_events()
    open_shared(p)
    wait_until(lambda: live_ready(p), 15, message="the new page's ready event")
    wait_until(lambda: watching() == 1, 5, message="the old page's stream to end (%s open)" % watching())


def test_screenshots_of_the_history_and_the_live_share_dialog(desktop):
    seed(desktop)
    p = desktop.launch()
    sign_in(desktop, p)

    def history(program):
        open_shared(program)
        program.execute("document.querySelector('#qc-history-list [data-id=\"%s\"]').scrollIntoView()" % SHARED)
        time.sleep(0.3)

    def dialog(program):
        history(program)
        click(program, "#qc-live-toggle")
        wait_until(lambda: program.execute("return !document.getElementById('qc-live-pop').classList.contains('hidden')"), 5,
                   message="the live-share dialog")
        program.execute("document.querySelector('.qc-live-more').open = true;")
        time.sleep(0.3)

    for theme, (width, height, pixel) in both_themes(p, "chat-history-shared", show=history).items():
        assert pixel(width - 3, height - 3) == THEMES[theme], "%s: corner %s" % (theme, pixel(width - 3, height - 3))
    both_themes(p, "chat-live-share-dialog", show=dialog)

    def settings(program):
        dialog(program)
        program.execute("const pop = document.getElementById('qc-live-pop'); pop.scrollTop = pop.scrollHeight;")
        time.sleep(0.3)  # the scroll's event (which closes menus) is past before the menu opens
        click(program, "#qc-expiry-btn")
        wait_until(lambda: program.execute("return !document.getElementById('qc-expiry-menu').classList.contains('hidden')"), 5,
                   message="the expiry menu")
        time.sleep(0.3)

    both_themes(p, "chat-live-share-settings", show=settings)
    assert p.execute("return document.getElementById('qc-expiry-menu').parentElement === document.body")
    assert p.execute("return [...document.querySelectorAll('#qc-expiry-menu .qc-dd-item')].map((i) => i.textContent)") == [
        "Never", "1 hour from now", "24 hours from now", "7 days from now", "Custom date & time…"]
    assert p.execute("return document.getElementById('qc-live-url').value").endswith("/qc/share-" + SHARED)
    assert p.execute("return document.querySelector('#qc-share-mode-seg .active').textContent") == "Can chat"
