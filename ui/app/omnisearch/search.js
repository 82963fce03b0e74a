// The palette's searches. Every keystroke starts a new generation (`reqId`);
// only the answer of the latest generation may change the list, and closing
// starts a generation of its own, so nothing that arrives after closing or
// after a newer keystroke is shown.
import { createStore } from '../core/store.js';
import { resultsOf } from './results.js';

export const SEARCH_DELAY_MS = 150;

// status: "idle" (nothing asked yet), "searching", "done" or "failed".
export function createOmnisearchStore() {
  return createStore({ items: [], active: -1, reqId: 0, timer: null, query: '', status: 'idle' });
}

export function createSearcher(store, request, { delayMs = SEARCH_DELAY_MS, timers = globalThis } = {}) {
  function cancelPending() {
    const { timer } = store.get();
    if (timer !== null) timers.clearTimeout(timer);
  }

  async function run(query, generation) {
    let answer;
    try {
      answer = await request(query);
    } catch (error) {
      if (store.get().reqId !== generation) return;
      console.warn('[BF] omnisearch failed:', error);
      store.set({ items: [], active: -1, status: 'failed' });
      return;
    }
    if (store.get().reqId !== generation) return;
    store.set({ items: resultsOf(answer), active: -1, status: 'done' });
  }

  return {
    search(text) {
      cancelPending();
      const query = String(text ?? '').trim();
      const generation = store.get().reqId + 1;
      const waiting = store.get().items.length === 0 ? { status: 'searching' } : {};
      const timer = timers.setTimeout(() => {
        store.set({ timer: null });
        run(query, generation);
      }, delayMs);
      store.set({ query, reqId: generation, timer, ...waiting });
    },
    // Drops whatever is pending or on its way.
    close() {
      cancelPending();
      store.set({ items: [], active: -1, query: '', reqId: store.get().reqId + 1, timer: null, status: 'idle' });
    },
  };
}
