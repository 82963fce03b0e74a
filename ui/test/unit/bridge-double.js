// A stand-in for the native transport in unit tests: answers commands from
// a table of handlers and records every call.
export function installBridge(handlers = {}) {
  const calls = [];
  const table = { ...handlers };
  window.webkit = {
    messageHandlers: {
      corvane: {
        postMessage: async ({ cmd, args }) => {
          calls.push({ cmd, args });
          const h = table[cmd];
          if (!h) return null;
          return h(args);
        },
      },
    },
  };
  return {
    calls,
    on(cmd, fn) { table[cmd] = fn; },
    callsOf: (cmd) => calls.filter((c) => c.cmd === cmd),
  };
}

export const flush = () => new Promise((r) => setTimeout(r, 0));
