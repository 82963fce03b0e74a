#!/usr/bin/python3
"""What a redrawn panel leaves behind: the built page and, beside it in the
same desktop and the same run, a blank page, each in its own MiniBrowser,
draw a panel-sized piece of markup into an element and clear it again, as a
panel switch or a list's redraw does, a few hundred times a round. The web
process's USS after each round, past the first (which fills the engine's
caches), is what the redraws kept: the blank page gives the engine's own
figure, so what the page keeps beyond it is its own doing (an observer whose
records hold removed nodes, a list of elements never let go).

Usage: bench/dom_retention_bench.py [--rounds 5] [--redraws 240] [--page-dir ui/dist]
"""
import argparse
import functools
import http.server
import os
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, HERE)

from harness import desktop_session  # noqa: E402
from procs import memory_mib  # noqa: E402
from shell_bench import MINIBROWSER, keep_only_page  # noqa: E402
from long_session_bench import web_process  # noqa: E402

# A board-like panel: a toolbar with a search field and pickers, columns of
# cards with buttons, titles and data attributes (about 16 KB, 400 elements).
CARD = ('<div class="task-card" data-task-id="t-{i}" role="link" tabindex="0" title="Task {i}">'
        '<div class="task-card-head"><span class="task-id">T-{i}</span>'
        '<button type="button" class="task-icon-btn" aria-label="Open T-{i}" onclick="void 0">'
        '<i class="bi bi-three-dots"></i></button></div>'
        '<div class="task-card-title">Review item {i}</div><code>agent-{i}</code></div>')
PANEL = ('<div class="task-toolbar"><input type="search" class="task-search" placeholder="Search…" value="">'
         '<div class="task-picker" data-value=""><button type="button" aria-haspopup="listbox">All</button>'
         '<div role="listbox">' + "".join('<div role="option" data-value="v%d">Option %d</div>' % (i, i) for i in range(8))
         + '</div></div><label><input type="checkbox"> Mine</label></div>'
         + "".join('<section class="task-column"><h3>Column %d</h3>%s</section>'
                   % (c, "".join(CARD.format(i=c * 10 + i) for i in range(8))) for c in range(5)))

REDRAW = """
const [markup, count] = arguments;
let host = document.getElementById('bench-host');
if (!host) { host = document.createElement('div'); host.id = 'bench-host'; document.body.appendChild(host); }
let chain = Promise.resolve();
for (let i = 0; i < count; i++) {
  chain = chain.then(() => { host.innerHTML = markup; host.offsetHeight; })
    .then(() => new Promise((resolve) => requestAnimationFrame(() => resolve())))
    .then(() => { host.innerHTML = ''; host.offsetHeight; });
}
chain.then(() => done(true), (e) => done(String(e)));
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


def serve(directory):
    handler = functools.partial(QuietHandler, directory=directory)
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d/index.html" % httpd.server_address[1]


def uss(p):
    time.sleep(3)  # the engine's own clean-up after a burst
    return web_process(memory_mib(p.proc.pid))["uss"]


def blank_page_dir():
    """A folder holding an empty page: the reference the engine alone gives."""
    path = tempfile.mkdtemp(prefix="corvane-blank-")
    with open(os.path.join(path, "index.html"), "w") as f:
        f.write("<!doctype html><html><head><meta charset=utf-8></head><body></body></html>")
    return path


def open_views(d, urls):
    """A MiniBrowser on each {name: url}, each its own web process."""
    views = {}
    for name, url in urls.items():
        views[name] = d.launch(args=[url], wait_ready=False, command=[MINIBROWSER])
        keep_only_page(views[name], url)
    return views


def kept_by_round(views, rounds, draw):
    """The web process's USS each `draw(name, view, round)` kept, by view, a
    round at a time (every view once a round)."""
    kept = {name: [] for name in views}
    for r in range(rounds):
        for name, p in views.items():
            before = uss(p)
            draw(name, p, r)
            kept[name].append(uss(p) - before)
        print("round %d: %s" % (r, ", ".join("%s %+.1f MiB" % (n, kept[n][-1]) for n in views)), flush=True)
    return kept


def print_kept(kept, rounds, count, each, digits=1):
    """The table of what was kept a round, the first round left out, and per
    one of the `count` things (`each`) done a round."""
    print("| | MiB kept a round, rounds 2-%d | mean | KB kept a %s |\n|---|---|---|---|" % (rounds, each))
    for name, values in kept.items():
        rest = values[1:] or values
        mean = sum(rest) / len(rest)
        print("| %s | %s | %+.1f | %+.*f |" % (name, " ".join("%+.1f" % v for v in rest), mean, digits,
                                               mean * 1024 / count))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--redraws", type=int, default=240, help="redraws a round")
    ap.add_argument("--page-dir", default=os.path.join(ROOT, "ui", "dist"))
    args = ap.parse_args()
    if not os.access(MINIBROWSER, os.X_OK):
        sys.exit("missing " + MINIBROWSER)
    if not os.path.exists(os.path.join(args.page_dir, "index.html")):
        sys.exit("no built page in %s (npm run build in ui/)" % args.page_dir)

    servers = {"blank page": serve(blank_page_dir()), "the page": serve(args.page_dir)}
    try:
        with desktop_session("dom-retention", keyring=False) as d:
            views = open_views(d, {name: url for name, (_, url) in servers.items()})
            time.sleep(5)  # the page's start-up work settles
            kept = kept_by_round(views, args.rounds, lambda name, p, r: p.execute_async(REDRAW, PANEL, args.redraws))
    finally:
        for httpd, _ in servers.values():
            httpd.shutdown()

    print("\n%d redraws a round of a %d-byte panel; the first round (the engine's caches filling) left out"
          % (args.redraws, len(PANEL)))
    print_kept(kept, args.rounds, args.redraws, "redraw")


if __name__ == "__main__":
    main()
