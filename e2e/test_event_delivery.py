"""Events from a service stream to the page, as a whole program: the relay,
the batch handed to the web view and the injected script that reads it. Many
events arrive in order and whole; members that JavaScript treats specially
("__proto__", "constructor") and characters a script literal could not hold
(U+2028, U+2029) arrive as ordinary data."""
import json

from harness import http, wait_until
from signin_helpers import sign_in

NUMBERED = "delivery-numbered"
SPECIAL = "delivery-special"
COUNT = 3000


def path(conversation):
    return "/app/quick-chat/conversations/%s/stream" % conversation


# Read in the page, so what is checked is the object the listener got, not a
# copy made on the way out through the driver.
COLLECT = """
  const [numbered, special] = arguments;
  const got = [];
  window.__delivery = got;
  const next = window.__corvane_emit;
  window.__corvane_emit = (name, payload) => {
    if (name === 'quick-chat-live' && payload && payload.request_id.startsWith('delivery-')) got.push(payload);
    return next(name, payload);
  };
  const follow = (conversation) => window.webkit.messageHandlers.corvane.postMessage(
    {cmd: 'quick_chat_live_stream', args: {requestId: conversation, conversationId: conversation}});
  follow(numbered);
  follow(special);
"""

INSPECT = """
  const got = window.__delivery;
  const special = got.find((p) => p.event === 'special');
  const data = special ? special.data : null;
  return {
    count: got.filter((p) => p.event === 'change').length,
    inOrder: got.filter((p) => p.event === 'change').every((p, i) => p.data.n === i),
    ownProto: !!data && Object.prototype.hasOwnProperty.call(data, '__proto__'),
    protoIsPlain: !!data && Object.getPrototypeOf(data) === Object.prototype,
    protoValue: data ? JSON.stringify(Object.getOwnPropertyDescriptor(data, '__proto__').value) : null,
    ownConstructor: !!data && Object.prototype.hasOwnProperty.call(data, 'constructor'),
    polluted: ({}).polluted !== undefined,
    keys: data ? Object.keys(data) : null,
    separators: data ? data.text : null,
  };
"""


def test_a_stream_reaches_the_page_in_order_and_special_members_stay_data(desktop):
    http("POST", desktop.service_url + "/__fake/stream",
         {"method": "GET", "path": path(NUMBERED), "count": COUNT, "event": "change",
          "data": '{"n":{n},"title":"task {n}"}', "chunk": 4096})
    # Members and characters that only survive as parsed JSON.
    special = json.dumps({"__proto__": {"polluted": True}, "constructor": {"prototype": {"polluted": True}},
                          "text": "a\u2028b\u2029c"}, ensure_ascii=False)
    http("POST", desktop.service_url + "/__fake/stream",
         {"method": "GET", "path": path(SPECIAL), "count": 1, "event": "special", "data": special})
    p = desktop.launch()
    sign_in(desktop, p)
    p.execute(COLLECT, NUMBERED, SPECIAL)
    wait_until(lambda: p.execute("return window.__delivery.length") >= COUNT + 1, 30,
               message="every event of both streams in the page")
    r = p.execute(INSPECT)
    assert r["count"] == COUNT and r["inOrder"], r
    assert r["ownProto"] and r["protoIsPlain"] and r["ownConstructor"] and not r["polluted"], r
    assert r["protoValue"] == '{"polluted":true}', r
    assert r["keys"] == ["__proto__", "constructor", "text"], r
    assert r["separators"] == "a\u2028b\u2029c", r
