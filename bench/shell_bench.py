#!/usr/bin/env python3
"""Benchmarks of the desktop shell, each beside WebKitGTK's MiniBrowser
showing the same built page in the same run:

  start-up   process start to the page's first contentful paint
  memory     PSS summed over the program and every process it started
             (WebKit's web, network and GPU processes), once the page is idle
  bridge     sequential get_app_info round trips per second, timed in the page;
             the reference is MiniBrowser's sequential fetch() round trips to
             a keep-alive HTTP server on 127.0.0.1 (the nearest way out of its
             page and back), so that ratio is only a yardstick

Usage: bench/shell_bench.py [--runs N] [--idle S] [--calls N]
Writes bench/results/shell-<time>.json and prints a table with ratios.
"""
import argparse
import http.server
import json
import os
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import Program, desktop_session, wait_until  # noqa: E402
from procs import memory_mib  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

REPORTER = """<script>
new PerformanceObserver((list) => {
  for (const e of list.getEntries())
    if (e.name === 'first-contentful-paint')
      fetch('/__bench/paint', {method: 'POST', body: String(performance.timeOrigin + e.startTime)});
}).observe({type: 'paint', buffered: true});
if (location.search.includes('rt=')) window.addEventListener('load', async () => {
  const n = Number(new URLSearchParams(location.search).get('rt'));
  await new Promise((r) => setTimeout(r, 1000));
  const t0 = performance.now();
  for (let i = 0; i < n; i++) await (await fetch('/__bench/ping')).text();
  const secs = (performance.now() - t0) / 1000;
  fetch('/__bench/rate', {method: 'POST', body: String(n / secs)});
});
</script>"""


def page_dir():
    dist = os.path.join(ROOT, "ui", "dist")
    return dist if os.path.exists(os.path.join(dist, "index.html")) else os.path.join(ROOT, "cmake", "placeholder")


class PageServer:
    """Serves the built page to MiniBrowser, with a reporting script added."""

    def __init__(self):
        self.paint = None
        self.rate = None
        root = page_dir()
        outer = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            protocol_version = "HTTP/1.1"
            disable_nagle_algorithm = True

            def __init__(self, *a, **kw):
                super().__init__(*a, directory=root, **kw)

            def log_message(self, *a):
                pass

            def do_GET(self):
                if self.path.startswith("/__bench/ping"):
                    self._send(b"pong", "text/plain")
                elif self.path.split("?")[0] in ("/", "/index.html"):
                    with open(os.path.join(root, "index.html"), "rb") as f:
                        html = f.read().replace(b"<head>", b"<head>" + REPORTER.encode(), 1)
                    self._send(html, "text/html; charset=utf-8")
                else:
                    super().do_GET()

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0"))).decode()
                if self.path == "/__bench/paint":
                    outer.paint = float(body) / 1000.0
                elif self.path == "/__bench/rate":
                    outer.rate = float(body)
                self._send(b"", "text/plain")

            def _send(self, data, ctype):
                self.send_response(200)
                self.send_header("Content-Type", ctype)
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()


def pss_mib(root_pid):
    return memory_mib(root_pid)["pss"]


def run_program(desktop, idle):
    p = Program(desktop, [], True)
    desktop.programs.append(p)
    start = p.started
    p.wait_log("Corvane Desktop ready", 30)
    time.sleep(max(0.0, start + idle - time.time()))
    memory = pss_mib(p.proc.pid)
    p.connect()
    paint = p.execute("const e = performance.getEntriesByType('paint').find(x => x.name === "
                      "'first-contentful-paint'); return e ? performance.timeOrigin + e.startTime : null")
    p.close()
    desktop.programs.remove(p)
    return (paint / 1000.0 - start) if paint else None, memory


def run_minibrowser(desktop, server, idle):
    server.paint = None
    env = dict(desktop.env)
    start = time.time()
    proc = subprocess.Popen([MINIBROWSER, server.url + "/index.html"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_until(lambda: server.paint is not None, 30, message="MiniBrowser's first paint")
        time.sleep(max(0.0, start + idle - time.time()))
        memory = pss_mib(proc.pid)
        return server.paint - start, memory
    finally:
        os.killpg(proc.pid, 15)
        proc.wait(10)


def bridge_rate(desktop, calls):
    p = desktop.launch()
    p.execute_async("setTimeout(done, 1000)")
    rate = p.execute_async("""
      const handler = window.webkit.messageHandlers.corvane;
      (async () => {
        const t0 = performance.now();
        for (let i = 0; i < arguments[0]; i++) await handler.postMessage({cmd: 'get_app_info', args: {}});
        done(arguments[0] / ((performance.now() - t0) / 1000));
      })();""", calls)
    p.close()
    desktop.programs.remove(p)
    return rate


def fetch_rate(desktop, server, calls):
    server.rate = None
    proc = subprocess.Popen([MINIBROWSER, "%s/index.html?rt=%d" % (server.url, calls)], env=desktop.env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        wait_until(lambda: server.rate is not None, 120, message="MiniBrowser's fetch loop")
        return server.rate
    finally:
        os.killpg(proc.pid, 15)
        proc.wait(10)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--idle", type=float, default=5.0, help="seconds after start when memory is read")
    ap.add_argument("--calls", type=int, default=2000)
    args = ap.parse_args()
    for tool in (harness.PROGRAM, MINIBROWSER):
        if not os.access(tool, os.X_OK):
            sys.exit("missing " + tool)

    results = {"page": page_dir(), "runs": args.runs, "program": [], "minibrowser": []}
    server = PageServer()
    try:
        with desktop_session("bench") as d:
            for _ in range(args.runs):
                results["program"].append(dict(zip(("startup_s", "pss_mib"), run_program(d, args.idle))))
                results["minibrowser"].append(dict(zip(("startup_s", "pss_mib"), run_minibrowser(d, server,
                                                                                                args.idle))))
            results["bridge_calls_per_s"] = bridge_rate(d, args.calls)
            results["minibrowser_fetch_per_s"] = fetch_rate(d, server, args.calls)
    finally:
        server.close()

    def med(side, key):
        values = [r[key] for r in results[side] if r[key] is not None]
        return statistics.median(values) if values else float("nan")

    rows = [
        ("start-up to first paint (s)", med("program", "startup_s"), med("minibrowser", "startup_s")),
        ("memory, PSS of all processes (MiB)", med("program", "pss_mib"), med("minibrowser", "pss_mib")),
        ("round trips per second", results["bridge_calls_per_s"], results["minibrowser_fetch_per_s"]),
    ]
    print("%-38s %12s %12s %8s" % ("median of %d runs" % args.runs, "corvane", "MiniBrowser", "ratio"))
    for name, ours, ref in rows:
        print("%-38s %12.3f %12.3f %8.2f" % (name, ours, ref, ours / ref if ref else float("nan")))
    out_dir = os.path.join(HERE, "results")
    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, time.strftime("shell-%Y%m%d-%H%M%S.json"))
    with open(path, "w") as f:
        json.dump(results, f, indent=2)
    print("details in", path)


if __name__ == "__main__":
    main()
