#!/usr/bin/python3
"""Start-up and memory of the desktop shell, beside WebKitGTK's MiniBrowser
showing the same built page in the same run. Both are started alike: with
--automation, an inspector server (WEBKIT_INSPECTOR_SERVER) and a WebDriver
session attached, which is how the page's figures are read on both sides.

  start-up   process start to the page's first contentful paint
  memory     PSS and USS (private memory) summed over the process and every
             process it started (WebKit's web, network and GPU processes),
             --idle seconds after the page is ready: each alone on the
             page's first screen, then both side by side on the signed-in
             app screen (MiniBrowser's page has its commands answered by the
             signed-in program, through bench/relayed_bridge.js)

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
from screens import wait_screen  # noqa: E402
from signin_helpers import sign_in  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

FIRST_PAINT = ("const e = performance.getEntriesByType('paint').find(x => x.name === "
               "'first-contentful-paint'); return e ? performance.timeOrigin + e.startTime : null")


def page_dir():
    dist = os.path.join(ROOT, "ui", "dist")
    return dist if os.path.exists(os.path.join(dist, "index.html")) else os.path.join(ROOT, "cmake", "placeholder")


class PageServer:
    """Serves the built page to MiniBrowser. With a program to relay to
    (`relay_to`), the page gets bench/relayed_bridge.js before its own
    scripts and its commands, posted to /__bridge, are answered by that
    program as if its own page had sent them."""

    def __init__(self):
        self.relay_to = None
        self.relay_lock = threading.Lock()
        self.relay_count = 0
        server = self
        with open(os.path.join(HERE, "relayed_bridge.js")) as f:
            relay_script = "<script>" + f.read() + "</script>"

        class Handler(http.server.SimpleHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *a):
                pass

            def reply(self, body, kind):
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if server.relay_to is None or self.path.split("?")[0] not in ("/", "/index.html"):
                    return super().do_GET()
                with open(os.path.join(page_dir(), "index.html")) as f:
                    html = f.read()
                self.reply(html.replace("<head>", "<head>" + relay_script, 1).encode(), "text/html")

            def do_POST(self):
                if self.path != "/__bridge" or server.relay_to is None:
                    self.send_error(404)
                    return
                message = json.loads(self.rfile.read(int(self.headers.get("Content-Length", 0))))
                self.reply(json.dumps(server.relay(message)).encode(), "application/json")

        handler = functools.partial(Handler, directory=page_dir())
        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                # A page going away mid-request (a run ending) is no fault.
                if not isinstance(sys.exc_info()[1], (ConnectionError, BrokenPipeError)):
                    super().handle_error(request, client_address)

        self.httpd = Server(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def relay(self, message):
        """Has the program's page post `message` and waits for the answer.
        A WebDriver session runs one command at a time and some commands
        answer late (a stream's, a long poll's), so the call is started in
        the page and its answer collected, rather than awaited in one
        script."""
        with self.relay_lock:
            self.relay_count += 1
            n = self.relay_count
            self.relay_to.execute(
                "const [n, m] = arguments; window.__relayed = window.__relayed || {};"
                "window.webkit.messageHandlers.corvane.postMessage(m).then("
                " v => { window.__relayed[n] = {ok: true, value: v === undefined ? null : v}; },"
                " e => { window.__relayed[n] = {ok: false, text: typeof e === 'string' ? e : String(e && e.message || e)}; });",
                n, message)
        while True:
            with self.relay_lock:
                if self.relay_to is None:
                    return {"ok": False, "text": "the benchmark ended"}
                answer = self.relay_to.execute(
                    "const a = (window.__relayed || {})[arguments[0]]; if (a) delete window.__relayed[arguments[0]]; return a || null;", n)
            if answer is not None:
                return answer
            time.sleep(0.01)

    def close(self):
        self.httpd.shutdown()


def first_paint(p, timeout=10):
    """Seconds from process start to first contentful paint; None when the
    page has not painted within `timeout` (MiniBrowser can be asked before
    its first frame)."""
    deadline = time.monotonic() + timeout
    while True:
        paint = p.execute(FIRST_PAINT)
        if paint or time.monotonic() > deadline:
            return paint / 1000.0 - p.started if paint else None
        time.sleep(0.05)


def end(d, p):
    p.close()
    d.programs.remove(p)


def first_screen(d, p, idle):
    """Start-up and memory of `p` on the page's first screen; ends `p`."""
    try:
        out = {"startup_s": first_paint(p)}
        time.sleep(idle)
        out["first_screen"] = memory_mib(p.proc.pid)
        return out
    finally:
        end(d, p)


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


def start_minibrowser(d, server):
    url = server.url + "/index.html"
    p = d.launch(args=[url], wait_ready=False, command=[MINIBROWSER])
    try:
        keep_only_page(p, url)
    except Exception:
        end(d, p)
        raise
    return p


def run_signed_in(d, server, idle):
    """The program started signed in (the session restored from the keyring,
    as on every start after the first) on the app screen, and MiniBrowser
    showing the same app screen through it, read at the same moment (what
    the two map together counts half to each in PSS and to neither in USS)."""
    p = d.launch()
    m = None
    try:
        wait_screen(p, "app", 20)
        server.relay_to = p
        m = start_minibrowser(d, server)
        wait_screen(m, "app", 20)
        time.sleep(idle)
        return memory_mib(p.proc.pid), memory_mib(m.proc.pid)
    finally:
        with server.relay_lock:
            server.relay_to = None
        for q in (m, p):
            if q is not None:
                end(d, q)


def sign_in_once(d):
    p = d.launch()
    try:
        sign_in(d, p)
    finally:
        end(d, p)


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
        with desktop_session("bench", keyring=True) as d:
            for i in range(args.runs):
                results["program"].append(first_screen(d, d.launch(), args.idle))
                results["minibrowser"].append(first_screen(d, start_minibrowser(d, server), args.idle))
                print("first screen, run %d: program %s, MiniBrowser %s" % (
                    i + 1, json.dumps(results["program"][-1]), json.dumps(results["minibrowser"][-1])), flush=True)
            sign_in_once(d)
            for i in range(args.runs):
                ours, theirs = run_signed_in(d, server, args.idle)
                results["program"][i]["signed_in"] = ours
                results["minibrowser"][i]["signed_in"] = theirs
                print("signed in, run %d: program %s, MiniBrowser %s" % (i + 1, json.dumps(ours), json.dumps(theirs)),
                      flush=True)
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
        ("PSS, signed in, side by side (MiB)", med("program", "signed_in", "pss"), med("minibrowser", "signed_in", "pss")),
        ("USS, signed in, side by side (MiB)", med("program", "signed_in", "uss"), med("minibrowser", "signed_in", "uss")),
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
