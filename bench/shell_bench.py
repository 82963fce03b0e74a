#!/usr/bin/env python3
"""Start-up and memory of the desktop shell, beside WebKitGTK's MiniBrowser
showing the same built page in the same run. Both are started alike: with
--automation, an inspector server (WEBKIT_INSPECTOR_SERVER) and a WebDriver
session attached, which is how the page's figures are read on both sides.

  start-up   process start to the page's first contentful paint
  memory     PSS and USS (private memory) summed over the process and every
             process it started (WebKit's web, network and GPU processes),
             --idle seconds after the page is ready: the program on its first
             screen and again signed in on the app screen, MiniBrowser on
             the page's first screen (without a bridge it goes no further)

Usage: bench/shell_bench.py [--runs N] [--idle S]
Writes bench/results/shell-<time>.json and prints a table with ratios.
"""
import argparse
import functools
import http.server
import json
import os
import statistics
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import desktop_session  # noqa: E402
from procs import memory_mib  # noqa: E402
from signin_helpers import sign_in  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

FIRST_PAINT = ("const e = performance.getEntriesByType('paint').find(x => x.name === "
               "'first-contentful-paint'); return e ? performance.timeOrigin + e.startTime : null")


def page_dir():
    dist = os.path.join(ROOT, "ui", "dist")
    return dist if os.path.exists(os.path.join(dist, "index.html")) else os.path.join(ROOT, "cmake", "placeholder")


class PageServer:
    """Serves the built page to MiniBrowser."""

    def __init__(self):
        class Handler(http.server.SimpleHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *a):
                pass

        handler = functools.partial(Handler, directory=page_dir())
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()


def first_paint(p):
    paint = p.execute(FIRST_PAINT)
    return paint / 1000.0 - p.started if paint else None


def run_program(d, idle):
    p = d.launch()
    try:
        out = {"startup_s": first_paint(p)}
        time.sleep(idle)
        out["first_screen"] = memory_mib(p.proc.pid)
        sign_in(d, p)
        time.sleep(idle)
        out["signed_in"] = memory_mib(p.proc.pid)
        return out
    finally:
        p.close()
        d.programs.remove(p)


def keep_only_page(p, url):
    """MiniBrowser gives a WebDriver session a new blank view of its own;
    closing it leaves the one showing the page, driven as the program's is."""
    page = None
    for handle in p.driver.window_handles:
        p.driver.switch_to.window(handle)
        if p.execute("return location.href").startswith(url):
            page = handle
        else:
            p.driver.close()
    if page is None:
        raise RuntimeError("MiniBrowser shows no view of " + url)
    p.driver.switch_to.window(page)


def run_minibrowser(d, server, idle):
    url = server.url + "/index.html"
    p = d.launch(args=[url], wait_ready=False, command=[MINIBROWSER])
    try:
        keep_only_page(p, url)
        out = {"startup_s": first_paint(p)}
        time.sleep(idle)
        out["first_screen"] = memory_mib(p.proc.pid)
        return out
    finally:
        p.close()
        d.programs.remove(p)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle", type=float, default=5.0, help="seconds after the page is ready when memory is read")
    args = ap.parse_args()
    for tool in (harness.PROGRAM, MINIBROWSER):
        if not os.access(tool, os.X_OK):
            sys.exit("missing " + tool)

    results = {"page": page_dir(), "runs": args.runs, "idle_s": args.idle, "program": [], "minibrowser": []}
    server = PageServer()
    try:
        with desktop_session("bench") as d:
            for i in range(args.runs):
                results["program"].append(run_program(d, args.idle))
                results["minibrowser"].append(run_minibrowser(d, server, args.idle))
                print("run %d: program %s, MiniBrowser %s" % (i + 1, json.dumps(results["program"][-1]),
                                                              json.dumps(results["minibrowser"][-1])), flush=True)
    finally:
        server.close()

    def med(side, *keys):
        values = []
        for r in results[side]:
            v = r
            for k in keys:
                v = v[k]
            if v is not None:
                values.append(v)
        return statistics.median(values) if values else float("nan")

    mb_pss, mb_uss = med("minibrowser", "first_screen", "pss"), med("minibrowser", "first_screen", "uss")
    rows = [
        ("start-up to first paint (s)", med("program", "startup_s"), med("minibrowser", "startup_s")),
        ("PSS, first screen (MiB)", med("program", "first_screen", "pss"), mb_pss),
        ("USS, first screen (MiB)", med("program", "first_screen", "uss"), mb_uss),
        ("PSS, program signed in (MiB)", med("program", "signed_in", "pss"), mb_pss),
        ("USS, program signed in (MiB)", med("program", "signed_in", "uss"), mb_uss),
    ]
    print("\nmedian of %d runs, memory %.0f s after the page is ready" % (args.runs, args.idle))
    print("| | corvane | MiniBrowser | ratio |\n|---|---|---|---|")
    for name, ours, ref in rows:
        print("| %s | %.3f | %.3f | %.2f |" % (name, ours, ref, ours / ref if ref else float("nan")))
    out_dir = os.path.join(HERE, "results")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, time.strftime("shell-%Y%m%d-%H%M%S.json"))
    with open(path, "w") as f:
        json.dump(results, f, indent=2)
    print("details in", path)


if __name__ == "__main__":
    main()
