#!/usr/bin/python3
"""The chat's cost on a long streamed reply, through the real program.

The stand-in service plays one reply of --deltas pieces of --bytes bytes
(10,000 x 20 bytes, about 200 KB, no pauses). Each run streams it twice in
the same program, alternating:

  relay     the page calls quick_chat_stream itself and only notes when each
            event arrives: the native relay and the emit to the page alone
  chat      a message sent from the chat's composer: the chat's turn cycle,
            the in-place patches and the final render of the reply

and measures, in the page, the time from the stream's first event to the
last delta: received (relay), or painted (chat: the first frame after the
one in which the reply's last piece is in the list). The ratio chat / relay
is what the page adds.

The stand-in can pace the stream (--pause-ms before each event, as a model
writing fast would) or send it as fast as it can (0, the default): a flood
of events that leaves the page no frame until it ends.

Usage: bench/chat_stream_bench.py [--runs 5] [--deltas 10000] [--bytes 20] [--pause-ms 0]
Writes bench/results/chat-stream-<time>.json and prints a table.
"""
import argparse
import json
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))

import harness  # noqa: E402
from harness import desktop_session, http, wait_until  # noqa: E402
from signin_helpers import sign_in  # noqa: E402
from page_event_hook import EVENT_HOOK  # noqa: E402

RELAY = """
  const [id, deltas] = arguments;
  const t = { first: null, last: null, count: 0 };
  window.__bench.onEvent = (name, p) => {
    if (name !== 'quick-chat-stream' || !p || p.request_id !== id) return;
    const now = performance.now();
    if (t.first === null) t.first = now;
    if (p.event === 'delta') { t.count += 1; t.last = now; }
  };
  window.webkit.messageHandlers.corvane.postMessage({cmd: 'quick_chat_stream', args: {requestId: id, body: {message: 'bench'}}})
    .then(() => { window.__bench.onEvent = null; done({ms: t.last - t.first, deltas: t.count}); },
          (e) => done({error: String(e)}));
"""

CHAT = """
  const [deltas] = arguments;
  const t = { first: null, count: 0, id: null };
  const lastReply = () => {
    const rows = document.querySelectorAll('#qc-messages .qc-row.assistant');
    const bubble = rows.length ? rows[rows.length - 1].querySelector('.qc-bubble') : null;
    return bubble ? bubble.textContent : '';
  };
  const finish = () => {
    const shown = performance.now();
    // That frame is painted once the next one starts.
    requestAnimationFrame(() => {
      window.__bench.onEvent = null;
      done({ms: performance.now() - t.first, shownMs: shown - t.first, deltas: t.count, lastDeltaMs: t.lastDelta - t.first, doneMs: t.done - t.first});
    });
  };
  const watch = () => {
    if (t.count >= deltas && lastReply().includes('[end]')) finish();
    else requestAnimationFrame(watch);
  };
  window.__bench.onEvent = (name, p) => {
    if (name !== 'quick-chat-stream' || !p) return;
    if (t.id === null) { t.id = p.request_id; t.first = performance.now(); requestAnimationFrame(watch); }
    if (p.request_id === t.id && p.event === 'delta') { t.count += 1; t.lastDelta = performance.now(); }
    if (p.request_id === t.id && p.event === 'done') t.done = performance.now();
  };
  quickChatNew();
  document.getElementById('qc-input').textContent = 'bench';
  quickChatSend();
"""


def one(program, script, *args, timeout=300):
    program.driver.set_script_timeout(timeout)
    r = program.execute_async(script, *args)
    if not r or "error" in r:
        raise RuntimeError("run failed: %r" % r)
    return r


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--deltas", type=int, default=10000)
    ap.add_argument("--bytes", type=int, default=20)
    ap.add_argument("--pause-ms", type=int, default=0, help="the stand-in's pause before each event (0: as fast as it can)")
    args = ap.parse_args()
    if not os.access(harness.PROGRAM, os.X_OK):
        sys.exit("missing " + harness.PROGRAM)

    results = {"deltas": args.deltas, "delta_bytes": args.bytes, "pause_ms": args.pause_ms, "relay": [], "chat": []}
    with desktop_session("chat-bench") as d:
        http("POST", d.service_url + "/__fake/quick-chat", {"pause_ms": args.pause_ms, "deltas": args.deltas, "delta_bytes": args.bytes})
        p = d.launch()
        sign_in(d, p)
        wait_until(lambda: p.execute("return !!document.getElementById('qc-input')"), 15, message="the chat")
        p.execute(EVENT_HOOK)
        # One of each first, not counted: caches, compiled code.
        one(p, RELAY, "bench-warm", args.deltas)
        one(p, CHAT, args.deltas)
        for i in range(args.runs):
            results["relay"].append(one(p, RELAY, "bench-relay-%d" % i, args.deltas))
            results["chat"].append(one(p, CHAT, args.deltas))
            time.sleep(0.5)
        p.close()

    for side in ("relay", "chat"):
        for r in results[side]:
            if r["deltas"] != args.deltas:
                sys.exit("%s run saw %d of %d deltas" % (side, r["deltas"], args.deltas))
    relay = statistics.median(r["ms"] for r in results["relay"])
    chat = statistics.median(r["ms"] for r in results["chat"])
    shown = statistics.median(r["shownMs"] for r in results["chat"])
    print("median of %d runs, %d deltas of %d bytes, %d ms before each event" % (args.runs, args.deltas, args.bytes, args.pause_ms))
    print("%-44s %10.1f ms" % ("relay alone: first event to last delta", relay))
    print("%-44s %10.1f ms" % ("chat: first event to last delta in the list", shown))
    print("%-44s %10.1f ms" % ("chat: first event to last delta painted", chat))
    print("%-44s %10.2f" % ("ratio chat / relay", chat / relay))
    out_dir = os.path.join(HERE, "results")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, time.strftime("chat-stream-%Y%m%d-%H%M%S.json"))
    with open(path, "w") as f:
        json.dump(results, f, indent=2)
    print("details in", path)


if __name__ == "__main__":
    main()
