#!/usr/bin/python3
"""What the engine keeps of the texts it lays out: MiniBrowsers on a blank
page, side by side in one private desktop, each put a paragraph-long text
into one element, a frame at a time, as a streamed reply's patches do, a
few thousand times a round. One shows texts it has shown before (eighty,
over and over), one a new text every time, one a new text every time in an
element that is not shown (nothing laid out). The web process's USS after
each round, past the first, is what the texts kept.

Usage: bench/text_retention_bench.py [--rounds 5] [--texts 2000]
"""
import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, HERE)

from harness import desktop_session  # noqa: E402
from shell_bench import MINIBROWSER  # noqa: E402
from dom_retention_bench import blank_page_dir, kept_by_round, open_views, print_kept, serve  # noqa: E402

VARIANTS = {
    "texts shown before": ("block", True),
    "a new text each time": ("block", False),
    "a new text each time, not shown": ("none", False),
}

# A text of some sixty words, the last of them the number of the text (or
# of one of eighty, for the texts shown before).
DRAW = """
const [display, repeat, count, round] = arguments;
let host = document.getElementById('bench-host');
if (!host) {
  host = document.createElement('p');
  host.id = 'bench-host';
  host.style.display = display;
  document.body.appendChild(host);
}
const words = 'Here is a short overview of what I looked at in your files and tasks'.split(' ');
const text = (n) => Array.from({ length: 60 }, (_, k) => words[k % words.length]).join(' ') + ' ' + n;
let i = 0;
(function next() {
  if (i === count) return done(true);
  host.textContent = text(repeat ? i % 80 : round * count + i);
  host.offsetHeight;
  i += 1;
  requestAnimationFrame(next);
}());
"""


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--texts", type=int, default=2000, help="texts drawn a round")
    args = ap.parse_args()
    if not os.access(MINIBROWSER, os.X_OK):
        sys.exit("missing " + MINIBROWSER)

    httpd, url = serve(blank_page_dir())

    def draw(name, p, r):
        display, repeat = VARIANTS[name]
        p.execute_async(DRAW, display, repeat, args.texts, r)

    try:
        with desktop_session("text-retention", keyring=False) as d:
            views = open_views(d, {name: url for name in VARIANTS})
            for p in views.values():
                p.driver.set_script_timeout(900)
            time.sleep(5)
            kept = kept_by_round(views, args.rounds, draw)
    finally:
        httpd.shutdown()

    print("\n%d texts a round, one a frame; the first round (the engine's caches filling) left out" % args.texts)
    print_kept(kept, args.rounds, args.texts, "text", digits=2)


if __name__ == "__main__":
    main()
