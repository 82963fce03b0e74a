"""The hook the page benchmarks put in the page once it is signed in: every
event the native side emits reaches window.__bench.onEvent first (when a run
has set it), then the page's bridge. The harness's own event log is switched
off so it costs neither side anything."""

EVENT_HOOK = """
  window.__e2e_events = { push() {} };
  if (!window.__bench) {
    window.__bench = { onEvent: null };
    const next = window.__corvane_emit;
    Object.defineProperty(window, '__corvane_emit', {
      value: (name, payload) => {
        if (window.__bench.onEvent) window.__bench.onEvent(name, payload);
        return next(name, payload);
      },
      configurable: true, writable: true,
    });
  }
"""
