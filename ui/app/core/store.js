// A feature's store: one plain state object, changed through `set` or
// `update`, with subscribers told after each change. Features keep their
// own store (taskStore, chatStore, ...); pageState holds only what is shared.

export function createStore(initial) {
  let state = { ...initial };
  const subscribers = new Set();

  function notify(previous) {
    for (const fn of [...subscribers]) {
      try {
        fn(state, previous);
      } catch (e) {
        console.error('[BF] store subscriber failed:', e);
      }
    }
  }

  return {
    get: () => state,
    // Merges a partial state; subscribers run only when something changed.
    set(partial) {
      const previous = state;
      const next = { ...state, ...partial };
      if (Object.keys(partial).every((k) => Object.is(previous[k], next[k]))) return state;
      state = next;
      notify(previous);
      return state;
    },
    // Replaces the state with fn(state) when fn returns a new object.
    update(fn) {
      const previous = state;
      const next = fn(state);
      if (next === previous || next === undefined) return state;
      state = next;
      notify(previous);
      return state;
    },
    reset() {
      const previous = state;
      state = { ...initial };
      notify(previous);
      return state;
    },
    // Returns the unsubscribe function.
    subscribe(fn) {
      subscribers.add(fn);
      return () => subscribers.delete(fn);
    },
  };
}
