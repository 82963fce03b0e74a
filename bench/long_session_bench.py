#!/usr/bin/env python3
"""A long session: the program signed in against the stand-in service under
a steady, accelerated user-like load, beside WebKitGTK's MiniBrowser left on
the page's signed-out screen for the same time in the same desktop, so that
the engine's own drift is known.

The load, one step every --step seconds, round robin: a task made by
someone else and, once more than a few are on the board, the oldest of them
deleted (both arrive on the task stream); a feed item on the live feed
stream; an inbox event and a desktop notification (the next poll); a
finished inbox item; a chat turn in a new chat (then the conversation is
deleted on the stand-in, so the history holds steady); another
participant's turn in a conversation shared live (opened from the history,
deleted afterwards); a panel switch; a dialog opened and closed (the task
editor, the search, the chat's text-size panel, the feed drop-down, the
settings). The content is kept steady on purpose, so what grows is what
the page keeps for itself. The page's side of each step (a panel, a
dialog, a chat message typed and sent, a conversation opened) is done by a
driver in the page, started once after sign-in, from an order the
benchmark sends on the task stream: WebDriver's own calls cost the web
process memory (see bench/README.md), so the run makes one every ten
samples, to read back the page's figures, and none per step.

Every --sample seconds: PSS and USS of each process of both trees, then,
taken by the driver a second later with the task board shown (the same
panel at every sample), the page's element count, what it shows (tasks,
feed rows, chat rows, history entries, toasts), and the listeners on the
document and the window, the intervals running and the timeouts pending
(counted by the benchmark from the sign-in on: the page keeps no such
count). At the end: the figures at the start and the end of the measured
span and the least-squares slope per hour after --warmup seconds.

Usage: bench/long_session_bench.py [--minutes 30] [--warmup 180] [--step 3] [--sample 30] [--only chat,feed]
Writes bench/results/long-session-<time>-<pid>.json.
"""
import argparse
import faulthandler
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "e2e"))
sys.path.insert(0, HERE)

import harness  # noqa: E402
from harness import desktop_session, http, wait_until  # noqa: E402
from procs import memory_mib  # noqa: E402
from screens import wait_screen  # noqa: E402
from shell_bench import MINIBROWSER, PageServer, start_minibrowser  # noqa: E402

PANELS = ["tasks", "quickChat", "gleanwire", "files", "agents", "pages", "runbooks", "settings", "quickChat"]

# Each dialog: a script that opens it, then one that closes it, as a user
# would (Escape where the dialog answers it).
DIALOGS = [
    ("task editor", "switchPanel('tasks').then(() => tasksOpenEditor())", "tasksCloseEditor && tasksCloseEditor()"),
    ("search", "showOmnisearch()", "hideOmnisearch()"),
    ("chat text size", "switchPanel('quickChat').then(() => quickChatToggleFontSize())", "quickChatToggleFontSize()"),
    ("feed drop-down", "toggleGleanwireDropdown()", "toggleGleanwireDropdown()"),
    ("settings", "showSettings()", "switchPanel('quickChat')"),
]

PAGE_FIGURES = """
  const q = (s) => document.querySelectorAll(s).length;
  const held = window.__benchHeld ? window.__benchHeld() : null;
  return {
    elements: document.getElementsByTagName('*').length,
    tasks: q('.task-card'), feed_rows: q('[data-cv-open], .cv-row'), chat_rows: q('#qc-messages .qc-row'),
    history: q('#qc-history-list .qc-history-item'), toasts: q('#notif-container > *'),
    overlays: q('body > .modal-overlay, body > [class*="overlay"]'), held,
  };
"""


def signed_in(p):
    """The app screen without the browser step, as e2e's screens.sign_in but
    without keeping the stream events in the page (which would grow it)."""
    record = json.dumps({"v": 3, "accessToken": "bench-access", "refreshToken": "bench-refresh",
                         "accessTokenExpiresAt": 4070912400000, "refreshTokenExpiresAt": 4073500800000,
                         "user": {"email": "bench@corvane.test"}})
    p.invoke("plugin:store|set", {"key": "bf_desktop_auth_v2", "value": record})
    p.driver.refresh()
    wait_until(lambda: p.execute("return document.readyState") == "complete", 15, message="the page to reload")
    wait_screen(p, "app", 20)
    p.execute(COUNT_HELD)


# The page does not count what it holds, so the benchmark counts it from the
# outside, from the sign-in on: listeners on the document and the window
# (where a closed panel's or dialog's would stay), intervals running and
# timeouts pending.
COUNT_HELD = """
  if (window.__benchHeld) return;
  const held = { listeners: new Set(), intervals: new Set(), timeouts: new Set() };
  const key = (target, type, fn, opts) => [target === document ? 'd' : 'w', type, opts === true || !!(opts && opts.capture)].join(':');
  const ids = new WeakMap();
  let next = 0;
  const idOf = (fn) => { if (!ids.has(fn)) ids.set(fn, ++next); return ids.get(fn); };
  const add = EventTarget.prototype.addEventListener, remove = EventTarget.prototype.removeEventListener;
  EventTarget.prototype.addEventListener = function (type, fn, opts) {
    if ((this === document || this === window) && fn && !(opts && opts.once)) held.listeners.add(key(this, type, fn, opts) + ':' + idOf(fn));
    return add.call(this, type, fn, opts);
  };
  EventTarget.prototype.removeEventListener = function (type, fn, opts) {
    if ((this === document || this === window) && fn) held.listeners.delete(key(this, type, fn, opts) + ':' + idOf(fn));
    return remove.call(this, type, fn, opts);
  };
  const si = window.setInterval, ci = window.clearInterval, st = window.setTimeout, ct = window.clearTimeout;
  window.setInterval = function (...a) { const id = si.apply(this, a); held.intervals.add(id); return id; };
  window.clearInterval = function (id) { held.intervals.delete(id); return ci.call(this, id); };
  window.setTimeout = function (fn, ...a) {
    const id = st.call(this, function (...b) { held.timeouts.delete(id); return typeof fn === 'function' ? fn.apply(this, b) : undefined; }, ...a);
    held.timeouts.add(id);
    return id;
  };
  window.clearTimeout = function (id) { held.timeouts.delete(id); return ct.call(this, id); };
  window.__benchHeld = () => ({ listeners: held.listeners.size, intervals: held.intervals.size, timeouts: held.timeouts.size });
"""


def slope_per_hour(points):
    """Least-squares slope of [(seconds, value)] in value per hour."""
    if len(points) < 2:
        return float("nan")
    n = len(points)
    mx = sum(t for t, _ in points) / n
    my = sum(v for _, v in points) / n
    sxx = sum((t - mx) ** 2 for t, _ in points)
    sxy = sum((t - mx) * (v - my) for t, v in points)
    return sxy / sxx * 3600 if sxx else float("nan")


def web_process(mem):
    return mem["by_process"].get("WebKitWebProces", mem["by_process"].get("WebKitWebProcess", {"pss": 0, "uss": 0}))


def own_process(mem, name):
    return mem["by_process"].get(name[:15], {"pss": 0, "uss": 0})


# The page's side of the load runs in the page, from orders that reach it on
# the task stream: a WebDriver call costs the signed-in page's web process
# memory of its own (several KiB a call, not given back for a long time),
# which a user never spends, so the benchmark makes as few as it can. The
# driver is started once, after sign-in; it takes the orders off the stream
# before the page sees them and counts what it did and what failed.
ORDER = "bench.order"

DRIVER = """
  if (window.__bench) return;
  const bench = window.__bench = { done: {}, failed: {}, errors: [], figures: [] };
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const until = async (test, ms, what) => {
    for (const end = Date.now() + ms; !test(); await sleep(100))
      if (Date.now() > end) throw new Error('timed out waiting for ' + what);
  };
  const figures = () => { FIGURES };
  const dialogs = { DIALOGS };
  const steps = {
    panel: ({ name }) => switchPanel(name),
    dialog: async ({ name }) => { await dialogs[name][0](); await sleep(800); await dialogs[name][1](); },
    chat: async ({ text }) => {
      await switchPanel('quickChat');
      quickChatNew();
      const field = document.getElementById('qc-input');
      field.textContent = text;
      field.dispatchEvent(new Event('input', { bubbles: true }));
      quickChatSend();
      await until(() => document.querySelector('#qc-messages .qc-row'), 10000, 'the turn to start');
      await until(() => !document.querySelector('.qc-streaming, .qc-typing'), 20000, 'the turn to end');
    },
    live: async ({ id }) => {
      await switchPanel('quickChat');
      await quickChatResume(id, true);
      await until(() => document.querySelectorAll('#qc-messages .qc-row').length >= 2, 15000, "the other participant's turn");
      quickChatNew();
    },
    figures: async ({ i }) => { await switchPanel('tasks'); await sleep(1000); bench.figures.push({ i, ...figures() }); },
  };
  // One order after another, as a user does one thing at a time: the
  // figures are not taken while a dialog is still open or a panel drawn.
  let queue = Promise.resolve();
  const run = (order) => { queue = queue.then(() => steps[order.do](order)).then(
    () => { bench.done[order.do] = (bench.done[order.do] || 0) + 1; },
    (e) => { bench.failed[order.do] = (bench.failed[order.do] || 0) + 1; bench.errors.push(order.do + ': ' + String(e)); bench.errors.splice(0, bench.errors.length - 20); }); };
  const emit = window.__corvane_emit;
  Object.defineProperty(window, '__corvane_emit', {
    value: (name, payload) => {
      // The relay hands on the change as an object, or as its text.
      const data = payload && payload.event === 'change' ? payload.data : null;
      let order = data && typeof data === 'object' ? data : null;
      if (typeof data === 'string' && data.includes('ORDER')) {
        try { order = JSON.parse(data); } catch { order = null; }
      }
      if (order && order.type === 'ORDER') return void run(order);
      return emit(name, payload);
    },
    writable: false, configurable: true,
  });
"""


def driver_script():
    figures = PAGE_FIGURES.strip()
    dialogs = ", ".join("%s: [() => %s, () => %s]" % (json.dumps(name), opening, closing)
                        for name, opening, closing in DIALOGS)
    return DRIVER.replace("{ FIGURES }", "{ " + figures + " }").replace("{ DIALOGS }", "{ " + dialogs + " }").replace("ORDER", ORDER)


class Load:
    """The user and the service, one step at a time."""

    def __init__(self, d, p, only=None):
        self.d, self.p, self.url = d, p, d.service_url
        self.steps = [name for name in self.STEPS if not only or name in only] if not only or set(only) & set(self.STEPS) else list(only)
        self.n = 0
        self.tasks = []
        self.failures = {}
        # Conversations the stand-in still keeps, deleted one step later, by
        # when their turn has long ended.
        self.spent = []
        # What has been shown once: the first showing of a panel or dialog
        # loads its code and fills its caches, which is not growth.
        self.shown = set()
        self.to_show = ({"panel " + x for x in PANELS} if "panel" in self.steps else set()) | (
            {"dialog " + d[0] for d in DIALOGS} if "dialog" in self.steps else set())
        p.execute(driver_script())

    @property
    def warmed(self):
        return self.to_show <= self.shown

    def push(self, what, body):
        return http("POST", self.url + "/__fake/" + what, body, timeout=10)

    def order(self, what, **args):
        """Has the page's driver do `what` (see DRIVER), on the task stream."""
        self.push("tasks/change", dict(args, type=ORDER, do=what))

    def page_report(self):
        """What the driver did, failed and measured since the last report: one WebDriver call."""
        return self.p.query("const b = window.__bench; return b ? {done: b.done, failed: b.failed, errors: b.errors,"
                            " figures: b.figures.splice(0)} : null")

    def task(self):
        made = self.push("tasks", {"title": "Load task %d" % self.n, "status": "todo"})
        self.tasks.append(made["task"]["id"])
        while len(self.tasks) > 6:
            http("DELETE", self.url + "/app/tasks/" + self.tasks.pop(0), timeout=10)

    def feed(self):
        self.push("gleanwire/push", {"type": "task_run", "title": "Run %d finished" % self.n, "preview": "**Done**",
                                     "data": {"task_code": "T-%d" % self.n}})

    def inbox(self):
        self.push("inbox/push", {"text": "Review item %d" % self.n})
        self.push("notifications/push", {"title": "Build %d" % self.n, "message": "All green"})

    def inbox_done(self):
        self.push("inbox/push", {"type": "inbox_completed"})

    def conversations(self):
        return [c["id"] for c in http("GET", self.url + "/app/quick-chat/conversations", timeout=10)["conversations"]]

    def forget_spent(self):
        for cid in self.spent:
            http("DELETE", self.url + "/app/quick-chat/conversations/" + cid, timeout=10)
        self.spent = []

    def chat(self):
        self.forget_spent()
        before = set(self.conversations())
        self.order("chat", text="Load message %d" % self.n)
        self.spent = list(wait_until(lambda: set(self.conversations()) - before, 20, interval=0.2,
                                     message="the chat turn's conversation"))

    def live_turn(self):
        self.forget_spent()
        before = set(self.conversations())
        self.push("quick-chat/history", {"count": 1})
        cid = (set(self.conversations()) - before).pop()
        self.spent = [cid]
        http("POST", self.url + "/app/quick-chat/conversations/%s/share" % cid, {"shareMode": "chat"}, timeout=10)
        self.order("live", id=cid)
        wait_until(lambda: http("GET", self.url + "/__fake/quick-chat/live/" + cid, timeout=10)["watching"], 15,
                   interval=0.2, message="the live stream")
        self.push("quick-chat/live/%s/turn" % cid, {"author_name": "Sam", "text": "Turn %d?" % self.n,
                                                    "reply": "Answer %d." % self.n, "pause_ms": 0})

    def panel(self):
        name = PANELS[self.n % len(PANELS)]
        self.order("panel", name=name)
        self.shown.add("panel " + name)

    def dialog(self):
        name = DIALOGS[(self.n // 10) % len(DIALOGS)][0]
        self.order("dialog", name=name)
        self.shown.add("dialog " + name)

    STEPS = ["task", "feed", "panel", "chat", "inbox", "dialog", "task", "live_turn", "inbox_done", "panel"]

    # For finding what grows: a WebDriver call that does nothing, no step at
    # all, bridge calls, and stream events the page drops (none is in the
    # default load).
    def noop(self):
        self.p.execute("void %d" % self.n)

    def idle(self):
        pass

    def bridge(self):
        self.p.execute_async("const h = window.webkit.messageHandlers.corvane;"
                             "Promise.all(Array.from({length: 20}, () => h.postMessage({cmd: 'get_app_info', args: {}}))).then(() => done(true), () => done(false));")

    def events(self):
        for _ in range(5):
            self.push("tasks/change", {"type": "task.activity", "taskId": "none"})

    def step(self):
        name = self.steps[self.n % len(self.steps)]
        try:
            getattr(self, name)()
        except Exception as e:  # a step that did not finish is counted, the run goes on
            self.failures[name] = self.failures.get(name, 0) + 1
            print("step %s failed: %s" % (name, str(e)[:200]), flush=True)
        self.n += 1


def sample(i, t, p, m, load):
    """Sample i: the memory of both trees now; the page's figures a second
    later, by the driver (read back with its report)."""
    ours, ref = memory_mib(p.proc.pid), memory_mib(m.proc.pid)
    load.order("figures", i=i)
    return {"t": t, "program": ours, "minibrowser": ref, "page": {}}


def take_report(load, results):
    """The driver's figures, put with the samples they were taken for, and
    what it did and failed so far."""
    report = load.page_report() or {}
    for f in report.get("figures", []):
        i = f.pop("i")
        if 0 <= i < len(results["samples"]):
            s = results["samples"][i]
            s["page"] = f
            print("t=%4.0fs page %s" % (s["t"], json.dumps(f)), flush=True)
    results["page_done"], results["page_failed"] = report.get("done", {}), report.get("failed", {})
    for e in report.get("errors", []):
        if e not in results.setdefault("page_errors", []):
            results["page_errors"].append(e)
            print("page step failed:", e, flush=True)


def summary(samples, warmup):
    after = [s for s in samples if s["t"] >= warmup]
    series = {
        "web PSS": lambda s: web_process(s["program"])["pss"],
        "web USS": lambda s: web_process(s["program"])["uss"],
        "program PSS": lambda s: own_process(s["program"], "corvane-desktop")["pss"],
        "program tree PSS": lambda s: s["program"]["pss"],
        "MiniBrowser web PSS": lambda s: web_process(s["minibrowser"])["pss"],
        "MiniBrowser web USS": lambda s: web_process(s["minibrowser"])["uss"],
        "MiniBrowser tree PSS": lambda s: s["minibrowser"]["pss"],
        # A sample whose figures the driver did not take has none.
        "page elements": lambda s: s["page"].get("elements"),
        "document/window listeners": lambda s: (s["page"].get("held") or {}).get("listeners"),
        "intervals": lambda s: (s["page"].get("held") or {}).get("intervals"),
    }
    rows = []
    for name, f in series.items():
        pts = [(t, v) for t, v in ((s["t"], f(s)) for s in after) if v is not None]
        rows.append({"name": name, "start": pts[0][1] if pts else None, "end": pts[-1][1] if pts else None,
                     "slope_per_h": slope_per_hour(pts)})
    return rows


def figure(value):
    return "-" if value is None else "%.1f" % value


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--minutes", type=float, default=30)
    ap.add_argument("--warmup", type=float, default=180, help="seconds left out of the slope, and at least until every panel and dialog has been shown once")
    ap.add_argument("--step", type=float, default=3, help="seconds between two load steps")
    ap.add_argument("--sample", type=float, default=30, help="seconds between two samples")
    ap.add_argument("--only", default="", help="only these steps, by name, comma-separated (to find what grows)")
    args = ap.parse_args()
    for tool in (harness.PROGRAM, MINIBROWSER):
        if not os.access(tool, os.X_OK):
            sys.exit("missing " + tool)

    results = {"args": vars(args), "load_average_start": os.getloadavg(), "samples": []}
    server = PageServer()
    try:
        with desktop_session("long-session", keyring=True) as d:
            p = d.launch()
            signed_in(p)
            m = start_minibrowser(d, server)
            wait_screen(m, "auth", 20)
            load = Load(d, p, set(filter(None, args.only.split(","))))
            start = time.monotonic()
            end = start + args.minutes * 60
            next_sample = start
            warmed_at = None
            while True:
                # A step that hangs shows where, in the log, instead of a silent run.
                faulthandler.dump_traceback_later(120, exit=False)
                now = time.monotonic()
                if now >= next_sample:
                    s = sample(len(results["samples"]), now - start, p, m, load)
                    results["samples"].append(s)
                    print("t=%4.0fs web PSS %.1f USS %.1f | program %.1f | MiniBrowser web PSS %.1f" % (
                        s["t"], web_process(s["program"])["pss"], web_process(s["program"])["uss"],
                        own_process(s["program"], "corvane-desktop")["pss"], web_process(s["minibrowser"])["pss"]),
                        flush=True)
                    next_sample += args.sample
                    if len(results["samples"]) % 10 == 0:
                        take_report(load, results)
                if now >= end:
                    break
                load.step()
                if load.warmed and warmed_at is None:
                    warmed_at = time.monotonic() - start
                    print("t=%4.0fs every panel and dialog of the load shown once" % warmed_at, flush=True)
                time.sleep(max(0.0, args.step - (time.monotonic() - now)))
            faulthandler.cancel_dump_traceback_later()
            time.sleep(2)  # the last sample's figures
            take_report(load, results)
            results["steps"] = load.n
            results["warmed_at"] = warmed_at
            results["step_failures"] = load.failures
            results["load_average_end"] = os.getloadavg()
    finally:
        server.close()

    # The slope starts after the warm-up and once every panel and dialog has
    # been shown (at a user's rate that takes longer than the warm-up).
    left_out = max(args.warmup, results.get("warmed_at") or 0)
    results["left_out"] = left_out
    results["summary"] = summary(results["samples"], left_out)
    print("\n%.0f min, %d steps, first %.0f s left out, load average %s -> %s" % (
        args.minutes, results["steps"], left_out, " ".join("%.1f" % v for v in results["load_average_start"]),
        " ".join("%.1f" % v for v in results["load_average_end"])))
    print("| | start | end | slope per hour |\n|---|---|---|---|")
    for r in results["summary"]:
        print("| %s | %s | %s | %+.1f |" % (r["name"], figure(r["start"]), figure(r["end"]), r["slope_per_h"]))
    out_dir = os.path.join(HERE, "results")
    os.makedirs(out_dir, exist_ok=True)
    # Runs side by side end in the same second: the process id keeps their files apart.
    path = os.path.join(out_dir, time.strftime("long-session-%Y%m%d-%H%M%S") + "-%d.json" % os.getpid())
    with open(path, "w") as f:
        json.dump(results, f, indent=1)
    print("details in", path)


if __name__ == "__main__":
    main()
