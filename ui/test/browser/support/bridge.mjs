// The scripted bridge: stands in for the native shell's transport
// (window.webkit.messageHandlers.corvane and window.__corvane_emit).
// Each command is answered by a handler the test sets; every call is logged.

const INIT_SCRIPT = `
(() => {
  const post = (msg) => window.__bfTestBridge(JSON.stringify(msg)).then((text) => {
    const r = JSON.parse(text);
    if (r.error !== undefined) throw new Error(r.error);
    return r.value;
  });
  window.webkit = { messageHandlers: { corvane: { postMessage: post } } };
})();
`;

export class ScriptedBridge {
  constructor() {
    this.handlers = new Map();
    this.calls = [];
    this.page = null;
  }

  // handler: (args, call) => value | Promise<value>; throw a string to reject.
  on(cmd, handler) {
    this.handlers.set(cmd, handler);
    return this;
  }

  callsOf(cmd) {
    return this.calls.filter((c) => c.cmd === cmd);
  }

  async attach(page) {
    this.page = page;
    await page.exposeFunction('__bfTestBridge', async (text) => {
      const { cmd, args } = JSON.parse(text);
      const call = { cmd, args, at: Date.now() };
      this.calls.push(call);
      const handler = this.handlers.get(cmd);
      if (!handler) return JSON.stringify({ value: null });
      try {
        const value = await handler(args, call);
        return JSON.stringify({ value: value === undefined ? null : value });
      } catch (e) {
        return JSON.stringify({ error: typeof e === 'string' ? e : String(e?.message ?? e) });
      }
    });
    await page.addInitScript(INIT_SCRIPT);
  }

  emit(name, payload) {
    return this.page.evaluate(([n, p]) => window.__corvane_emit(n, p), [name, payload]);
  }
}

// A promise with its resolve/reject exposed, to hold an answer back.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
