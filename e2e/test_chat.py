"""The chat as a whole program: a message typed in the composer streams a
reply from the stand-in service that ends rendered as Markdown; Stop during
a slow reply cancels the native stream; screenshots of a finished reply in
both themes."""
import json
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from harness import http, wait_until
from screens import THEMES, both_themes, colours_in
from signin_helpers import sign_in

REPLY_DONE = ".qc-row.assistant .qc-bubble.qc-md:not(.qc-streaming)"


def composer_ready(p):
    wait_until(lambda: p.execute("return !!document.getElementById('qc-input')"), 15, message="the chat composer")


def type_and_send(p, text):
    field = p.driver.find_element(By.CSS_SELECTOR, "#qc-input")
    field.click()
    field.send_keys(text)
    field.send_keys(Keys.ENTER)


def replies(p):
    return p.query("""
      return [...document.querySelectorAll('#qc-messages .qc-row.assistant')].map((row) => ({
        text: (row.querySelector('.qc-bubble') || {}).textContent || '',
        streaming: !!row.querySelector('.qc-streaming'),
        failed: !!row.querySelector('.qc-bubble.failed'),
      }));""")


def wait_reply_done(p, count=1, timeout=30):
    def done():
        r = replies(p)
        return len(r) == count and not r[-1]["streaming"] and r[-1]["text"] and p.execute(
            "return document.getElementById('qc-send').title") == "Send" and r
    return wait_until(done, timeout, message="reply %d to finish (now %r)" % (count, replies(p)))


def chat_requests(desktop):
    return [json.loads(r["body"]) for r in desktop.service_requests()
            if r["method"] == "POST" and r["path"] == "/app/quick-chat"]


def test_a_message_sent_from_the_composer_streams_a_markdown_reply(desktop):
    p = desktop.launch()
    sign_in(desktop, p)
    composer_ready(p)
    type_and_send(p, "What is in my files?")
    wait_until(lambda: p.execute("return document.querySelectorAll('.qc-row.user').length") == 1, 10,
               message="the user's message in the list")
    # While it streams the reply grows in place.
    wait_until(lambda: p.execute("return document.querySelector('.qc-streaming') !== null"), 15, message="the streaming bubble")
    wait_reply_done(p)

    sent = chat_requests(desktop)
    assert len(sent) == 1, sent
    assert sent[0]["message"] == "What is in my files?" and sent[0]["surface"] == "desktop", sent[0]
    assert set(sent[0]) == {"message", "surface", "senderClientId"}, sent[0]
    shown = p.execute("""
      const bubble = document.querySelector(arguments[0]);
      return {
        heading: bubble.querySelector('h3') && bubble.querySelector('h3').textContent,
        items: bubble.querySelectorAll('ul li').length,
        cells: [...bubble.querySelectorAll('td')].map((td) => td.textContent),
        code: bubble.querySelector('pre code') && bubble.querySelector('pre code').textContent,
        thoughts: document.querySelector('.qc-thinking summary').textContent.trim(),
        work: [...document.querySelectorAll('.qc-work-body')].map((b) => b.textContent),
        model: document.querySelector('.qc-model-chip').title,
        cost: document.querySelector('.qc-cost-pill').textContent,
        user: document.querySelector('.qc-row.user .qc-bubble').textContent,
      };""", REPLY_DONE)
    assert shown["heading"] == "What I looked at", shown
    assert shown["items"] == 3 and shown["cells"][:3] == ["Files", "3", "yesterday"], shown
    assert shown["code"].startswith("def summary(items):"), shown
    assert shown["thoughts"] == "Thoughts", shown
    assert shown["work"] == ["Listing files in VaultryReading 3 documentsChecking open tasks"], shown
    assert shown["model"] == "Model: openai/gpt-5" and shown["cost"].startswith("$"), shown
    assert shown["user"] == "What is in my files?", shown
    # The turn went through the native stream: every event reached the page.
    kinds = [e["payload"]["event"] for e in p.events("quick-chat-stream")]
    assert kinds[0] == "start" and "done" in kinds and kinds.count("delta") > 50, kinds[:12]

    # A second message continues the same conversation.
    type_and_send(p, "And my tasks?")
    wait_reply_done(p, 2)
    assert chat_requests(desktop)[1]["conversationId"] == p.events("quick-chat-stream")[0]["payload"]["data"]["conversationId"]


def test_stop_during_a_slow_reply_cancels_the_stream(desktop):
    http("POST", desktop.service_url + "/__fake/quick-chat", {"pause_ms": 300})
    p = desktop.launch()
    sign_in(desktop, p)
    composer_ready(p)
    type_and_send(p, "Tell me a long story")
    wait_until(lambda: p.execute("return document.getElementById('qc-send').title") == "Stop", 10, message="the stop button")
    wait_until(lambda: [e for e in p.events("quick-chat-stream") if e["payload"]["event"] == "delta"], 30,
               message="the first delta")
    # Every command the page sends from now on is noted on its way out.
    p.execute("""
      const handlers = window.webkit.messageHandlers;
      const real = handlers.corvane;
      window.__sent = [];
      const noting = { postMessage: (m) => { window.__sent.push(m && m.cmd); return real.postMessage(m); } };
      Object.defineProperty(handlers, 'corvane', { value: noting, configurable: true });""")
    p.driver.find_element(By.CSS_SELECTOR, "#qc-send").click()
    stopped_at = len(p.events("quick-chat-stream"))
    wait_until(lambda: "quick_chat_cancel" in (p.execute("return window.__sent") or []), 5, message="quick_chat_cancel sent")
    wait_until(lambda: p.execute("return document.getElementById('qc-send').title") == "Send", 5, message="the send button back")
    # The relay stops within one wait of the cancel: at most one more event,
    # where the stand-in would have sent a hundred more.
    time.sleep(2)
    after = len(p.events("quick-chat-stream"))
    assert after - stopped_at <= 1, "%d events after Stop" % (after - stopped_at)
    r = replies(p)
    assert len(r) == 1 and r[0]["text"] and not r[0]["streaming"] and not r[0]["failed"], r


def test_screenshots_of_a_finished_reply_in_both_themes(desktop):
    p = desktop.launch()
    sign_in(desktop, p)

    def show(program):
        composer_ready(program)
        type_and_send(program, "Summarise my week")
        wait_reply_done(program)
        # Both disclosure blocks open, so the shot shows reasoning and work.
        program.execute("document.querySelectorAll('.qc-thinking, .qc-work').forEach((d) => { d.open = true; });"
                        "const l = document.getElementById('qc-messages'); l.scrollTop = 0;")
        time.sleep(0.3)

    def show_end(program):
        show(program)
        program.execute("const l = document.getElementById('qc-messages'); l.scrollTop = l.scrollHeight;")
        time.sleep(0.3)

    # The top of the reply (reasoning, list, table, code) and its end (work
    # log, model and cost).
    for name, how in (("chat-reply", show), ("chat-reply-end", show_end)):
        shots = both_themes(p, name, show=how)
        for theme, (width, height, pixel) in shots.items():
            assert pixel(width - 3, height - 3) == THEMES[theme], "%s: corner %s" % (theme, pixel(width - 3, height - 3))
            assert len(colours_in((width, height, pixel))) >= 12, theme
