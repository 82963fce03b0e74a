#!/usr/bin/python3
"""Events from the service to a listener in the page, end to end, beside
`curl -N` on the same stream in the same run.

The stand-in serves one event stream of --events blocks (`event: change`, a
90-byte JSON object as data, written 16 KiB at a time, as in
bench/stream_relay_bench.cpp). Each run reads it twice, alternating:

  program   the page calls quick_chat_live_stream and a listener counts the
            "quick-chat-live" events: the relay, the hand-off to the main
            loop, the batches handed to the web process, JSON.parse there and
            the page's bridge delivering each event to its listeners
  curl -N   the same URL, the bytes copied to /dev/null

The program's figure is the time from the call to the last event counted in
the page; CPU is read from /proc before and after, for the program's own
process and for its web processes. Usage:

  bench/event_delivery_bench.py [--events 1000000] [--runs 3] [--pause S]

Writes bench/results/event-delivery-<time>.json and prints a table.
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import desktop_session, http, wait_until  # noqa: E402
from procs import cpu_by_process  # noqa: E402
from signin_helpers import sign_in  # noqa: E402
from page_event_hook import EVENT_HOOK  # noqa: E402

CONVERSATION = "bench-delivery"
PATH = "/app/quick-chat/conversations/%s/stream" % CONVERSATION
DATA = '{"id":"task-{n}","status":"in_progress","title":"Write the weekly report","rev":7}'

# Resolves once the command has answered and every event has been counted
# (the answer may overtake the last batch).
READ = """
  const [id, conversation, expected] = arguments;
  const t = { count: 0, last: 0, answered: false };
  const finish = () => { window.__bench.onEvent = null; done({ms: t.last - t.start, events: t.count}); };
  window.__bench.onEvent = (name, p) => {
    if (name !== 'quick-chat-live' || p.request_id !== id || p.event !== 'change') return;
    t.count += 1;
    if (t.count === expected) { t.last = performance.now(); if (t.answered) finish(); }
  };
  t.start = performance.now();
  window.webkit.messageHandlers.corvane.postMessage({cmd: 'quick_chat_live_stream',
                                                     args: {requestId: id, conversationId: conversation}})
    .then(() => {
      t.answered = true;
      if (t.count >= expected) finish();
      else setTimeout(() => { if (t.count < expected) done({error: 'only ' + t.count + ' events'}); }, 30000);
    }, (e) => done({error: String(e)}));
"""


def web_process(name):
    return name.startswith("WebKitWebProces")


def cpu_split(before, after, program_pid):
    """CPU seconds spent between two readings: the program's process, its web
    processes, and the rest of its tree (network process and so on)."""
    out = {"program": 0.0, "web": 0.0, "other": 0.0}
    for pid, (name, secs) in after.items():
        spent = secs - before.get(pid, (name, 0.0))[1]
        key = "program" if pid == program_pid else "web" if web_process(name) else "other"
        out[key] += spent
    return out


def program_run(p, run, events):
    before = cpu_by_process(p.proc.pid)
    r = p.execute_async(READ, "bench-%d" % run, CONVERSATION, events)
    after = cpu_by_process(p.proc.pid)
    if not r or "error" in r:
        raise RuntimeError("run failed: %r" % r)
    return {"seconds": r["ms"] / 1000.0, "events": r["events"], "cpu": cpu_split(before, after, p.proc.pid)}


def curl_run(url):
    start = time.monotonic()
    proc = subprocess.Popen(["curl", "-sSfN", "-H", "Accept: text/event-stream", "-H", "Authorization: Bearer bench",
                             url + PATH], stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    if status != 0:
        raise RuntimeError("curl failed: %d" % status)
    return {"seconds": time.monotonic() - start, "cpu": usage.ru_utime + usage.ru_stime}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--events", type=int, default=1000000)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--pause", type=float, default=0,
                    help="seconds to wait once signed in, with the program's pid printed (to attach a profiler)")
    args = ap.parse_args()
    if not os.access(harness.PROGRAM, os.X_OK):
        sys.exit("missing " + harness.PROGRAM)

    results = {"events": args.events, "program": [], "curl": []}
    with desktop_session("delivery-bench") as d:
        http("POST", d.service_url + "/__fake/stream", {"method": "GET", "path": PATH, "count": args.events,
                                                        "event": "change", "data": DATA, "chunk": 16384},
             timeout=300)
        p = d.launch()
        sign_in(d, p)
        p.execute(EVENT_HOOK)
        p.driver.set_script_timeout(900)
        # The app screen's own start-up work goes on for a few seconds after
        # the sign-in; the runs start once the program and its web process
        # are idle.
        def idle():
            before = cpu_by_process(p.proc.pid)
            time.sleep(1)
            spent = cpu_split(before, cpu_by_process(p.proc.pid), p.proc.pid)
            return spent["program"] + spent["web"] < 0.05
        wait_until(idle, 60, interval=0, message="an idle program after the sign-in")
        if args.pause:
            print("program pid %d; runs start in %.0f s" % (p.proc.pid, args.pause), flush=True)
            time.sleep(args.pause)
        # One of each first, not counted: caches, compiled code.
        curl_run(d.service_url)
        program_run(p, 0, args.events)
        for i in range(args.runs):
            ours = program_run(p, i + 1, args.events)
            ref = curl_run(d.service_url)
            results["program"].append(ours)
            results["curl"].append(ref)
            print("run %d: program %.2f s (cpu: program %.2f s, web %.2f s, other %.2f s), curl -N %.3f s (cpu %.3f s)"
                  % (i + 1, ours["seconds"], ours["cpu"]["program"], ours["cpu"]["web"], ours["cpu"]["other"],
                     ref["seconds"], ref["cpu"]), flush=True)
            time.sleep(1)
        p.close()

    n = args.events
    ow = statistics.median(r["seconds"] for r in results["program"])
    cw = statistics.median(r["seconds"] for r in results["curl"])
    prog_cpu = statistics.median(r["cpu"]["program"] for r in results["program"])
    web_cpu = statistics.median(r["cpu"]["web"] for r in results["program"])
    curl_cpu = statistics.median(r["cpu"] for r in results["curl"])
    print("\nmedian of %d runs, %d events" % (args.runs, n))
    print("| reader | events/s | CPU per event |\n|---|---|---|")
    print("| program, to the page's listener | %.0f | program %.2f µs, web process %.2f µs |"
          % (n / ow, prog_cpu * 1e6 / n, web_cpu * 1e6 / n))
    print("| curl -N | %.0f | %.3f µs |" % (n / cw, curl_cpu * 1e6 / n))
    print("\nprogram / curl -N, events per second: %.3f" % (cw / ow))
    out_dir = os.path.join(HERE, "results")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, time.strftime("event-delivery-%Y%m%d-%H%M%S.json"))
    with open(path, "w") as f:
        json.dump(results, f, indent=2)
    print("details in", path)


if __name__ == "__main__":
    main()
