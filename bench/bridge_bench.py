#!/usr/bin/python3
"""Bridge round trips, the program beside a bare WebKitGTK program that
answers each message at once (bench/bridge_reference.c), in one run.

Both run in one private desktop (Xvfb, a session bus), alternating, each
with bench/bridge_timing_hook.c preloaded: it stamps, natively and with
nanosecond resolution, the moment each script message reaches the UI
process (the page's own clock is clamped to a millisecond). The same page
code runs on both sides:

  sequential   --calls messages, each sent when the last one's answer has
               settled in the page; the time between two stamps is one round
               trip (p50 and p99 of them)
  64 in flight --calls messages with 64 outstanding at any time; messages
               per second between the first stamp and the last

Both are started with --automation and driven by one WebDriver session each
(the program's own flag; the reference honours it alike). The program
answers get_app_info through its whole bridge (token check,
dispatcher, command, the answer's JSON text parsed by the page's wrapper);
the reference answers a fixed short JSON text at once. Usage:

  ninja -C build corvane-desktop bridge_reference bridge_timing_hook
  bench/bridge_bench.py [--runs 3] [--calls 3000]

Writes bench/results/bridge-<time>.json and prints a table.
"""
import argparse
import json
import mmap
import os
import statistics
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))

import harness  # noqa: E402
from harness import desktop_session, wait_until  # noqa: E402

BUILD = os.environ.get("CORVANE_BUILD_DIR", os.path.join(ROOT, "build"))
REFERENCE = os.path.join(BUILD, "bridge_reference")
HOOK = os.path.join(BUILD, "libbridge_timing_hook.so")
WIDTH = 64

# The page's side, the same for both programs.
LOOPS = """
const bridge = () => window.webkit.messageHandlers.corvane;
const call = () => bridge().postMessage({cmd: 'get_app_info', args: {}});
async function sequential(n) {
  for (let i = 0; i < n; i++) await call();
}
async function inFlight(n, width) {
  let sent = 0;
  const lane = async () => { while (sent < n) { sent++; await call(); } };
  await Promise.all(Array.from({length: width}, lane));
}
"""

REFERENCE_PAGE = """<!doctype html><meta charset="utf-8"><title>bridge reference</title><body></body>"""


class Stamps:
    """The timing hook's file: a count, then the stamps (ns)."""

    def __init__(self, path):
        self.path = path

    def read(self):
        with open(self.path, "rb") as f:
            m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)
            try:
                (count,) = struct.unpack_from("<Q", m, 0)
                return list(struct.unpack_from("<%dQ" % count, m, 8))
            finally:
                m.close()


def figures(seq, par):
    """Round-trip percentiles (µs) of the sequential stamps, and the rate of
    each phase (messages per second)."""
    gaps = sorted((b - a) / 1000.0 for a, b in zip(seq, seq[1:]))
    pick = lambda q: gaps[min(len(gaps) - 1, int(q * len(gaps)))]
    rate = lambda s: (len(s) - 1) / ((s[-1] - s[0]) / 1e9)
    return {"p50_us": pick(0.50), "p99_us": pick(0.99), "seq_per_s": rate(seq), "par_per_s": rate(par)}


def drive(p, calls, stamps_path):
    """The two loops in the page of a started program, and their figures."""
    p.driver.set_script_timeout(300)
    p.execute_async("setTimeout(done, 1000)")
    stamps = Stamps(stamps_path)
    # Messages between two readings belong to the loop, with any the page
    # sends itself meanwhile (the program's page is on its sign-in screen:
    # none but its own).
    before = len(stamps.read())
    p.execute_async(LOOPS + "sequential(arguments[0]).then(() => done(null));", calls)
    middle = len(stamps.read())
    p.execute_async("setTimeout(done, 200)")
    between = len(stamps.read())
    p.execute_async(LOOPS + "inFlight(arguments[0], arguments[1]).then(() => done(null));", calls, WIDTH)
    all_stamps = stamps.read()
    return figures(all_stamps[before:middle], all_stamps[between:])


def run(d, command, args, calls, stamps_path, wait_ready):
    """Starts `command` with the timing hook and --automation (both sides get
    the same flag and the same inspector server) and drives it."""
    p = d.launch(args=args, command=["env", "LD_PRELOAD=" + HOOK, "BRIDGE_STAMPS=" + stamps_path] + command,
                 wait_ready=wait_ready)
    try:
        return drive(p, calls, stamps_path)
    finally:
        p.close()
        d.programs.remove(p)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--calls", type=int, default=3000)
    args = ap.parse_args()
    for tool in (harness.PROGRAM, REFERENCE, HOOK):
        if not os.path.exists(tool):
            sys.exit("missing %s (ninja -C %s corvane-desktop bridge_reference bridge_timing_hook)" % (tool, BUILD))

    results = {"calls": args.calls, "width": WIDTH, "program": [], "reference": []}
    with desktop_session("bridge-bench") as d:
        page = d.path("bridge-reference.html")
        with open(page, "w") as f:
            f.write(REFERENCE_PAGE)
        for i in range(args.runs):
            results["reference"].append(run(d, [REFERENCE], ["file://" + page], args.calls, d.path("stamps-ref-%d" % i), False))
            results["program"].append(run(d, [harness.PROGRAM], [], args.calls, d.path("stamps-prog-%d" % i), True))
            print("run %d: program %s / reference %s" % (
                i + 1, json.dumps({k: round(v, 1) for k, v in results["program"][-1].items()}),
                json.dumps({k: round(v, 1) for k, v in results["reference"][-1].items()})), flush=True)

    med = lambda side, key: statistics.median(r[key] for r in results[side])
    rows = [
        ("sequential round trip p50 (µs)", "p50_us"),
        ("sequential round trip p99 (µs)", "p99_us"),
        ("sequential calls per second", "seq_per_s"),
        ("64 in flight, calls per second", "par_per_s"),
    ]
    print("\nmedian of %d runs, %d calls each way" % (args.runs, args.calls))
    print("| | program | reference | program / reference |\n|---|---|---|---|")
    for name, key in rows:
        ours, ref = med("program", key), med("reference", key)
        # For times the ratio is the reference's over ours, so that above 1
        # is faster everywhere in the table.
        ratio = ref / ours if key.endswith("_us") else ours / ref
        print("| %s | %.1f | %.1f | %.2f |" % (name, ours, ref, ratio))
    print("\n64 in flight / the reference's sequential rate: %.2f"
          % (med("program", "par_per_s") / med("reference", "seq_per_s")))
    out_dir = os.path.join(HERE, "results")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, time.strftime("bridge-%Y%m%d-%H%M%S.json"))
    with open(path, "w") as f:
        json.dump(results, f, indent=2)
    print("details in", path)


if __name__ == "__main__":
    main()
