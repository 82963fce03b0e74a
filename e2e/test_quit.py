"""Quit keeps what the page had just stored: local-storage changes made
right before a tray Quit are on disk when the program has ended, and the
next run finds them."""
import os

from harness import quit_from_tray
from signin_helpers import saved_local_storage

ROUNDS = int(os.environ.get("E2E_QUIT_ROUNDS", "8"))


def page_storage(program):
    return program.execute("""
      const out = {};
      for (let i = 0; i < localStorage.length; i++) out[localStorage.key(i)] = localStorage.getItem(localStorage.key(i));
      return out;""")


def test_local_storage_changes_made_just_before_quit_survive(desktop):
    lost = []
    p = desktop.launch()
    for n in range(ROUNDS):
        # Each round removes the key the previous one set, sets a new one
        # and rewrites a kept one, then quits at once.
        p.execute("""
          localStorage.removeItem('e2e_round_' + (arguments[0] - 1));
          localStorage.setItem('e2e_round_' + arguments[0], 'value ' + arguments[0]);
          localStorage.setItem('e2e_kept', 'kept ' + arguments[0]);""", n)
        quit_from_tray(desktop, p)
        on_disk = saved_local_storage(desktop)
        expected = {"e2e_round_%d" % n: "value %d" % n, "e2e_kept": "kept %d" % n}
        got = {k: on_disk.get(k) for k in expected}
        if got != expected or "e2e_round_%d" % (n - 1) in on_disk:
            lost.append("round %d: on disk %r" % (n, {k: v for k, v in on_disk.items() if k.startswith("e2e_")}))
        p = desktop.launch()
        seen = page_storage(p)
        if {k: seen.get(k) for k in expected} != expected or "e2e_round_%d" % (n - 1) in seen:
            lost.append("round %d: the next run found %r" % (n, {k: v for k, v in seen.items() if k.startswith("e2e_")}))
    quit_from_tray(desktop, p)
    assert not lost, "changes lost at Quit in %d of %d rounds: %s" % (len(lost), ROUNDS, "; ".join(lost))
