// Autosave: the state machine (pure, tested as a table) and the driver that
// runs its timer and saves.
//
// Every edit bumps a revision; a save remembers the revision it captured.
// A save that finishes after a newer edit therefore leaves the page dirty,
// and a flush (the timer, close, switch) saves whenever some revision is
// not yet saved, including after a failed save, so a failed save is retried.

export const SAVE_DELAY_MS = 800;

export const initialAutosave = () => ({ state: 'saved', rev: 0, savedRev: 0, saving: null, queued: false, timer: false });

const unsaved = (m) => m.rev > m.savedRev;

function startSave(m) {
  return { model: { ...m, state: 'saving', saving: m.rev, queued: false, timer: false }, effects: ['save'] };
}

// One step: the model after `event` and the effects to run
// ("startTimer", "stopTimer", "save").
// Events: {type: "edit"}, {type: "timer"}, {type: "flush"} (also what close
// and switch do), {type: "saved", rev}, {type: "failed", rev}.
export function autosaveStep(m, event) {
  switch (event.type) {
    case 'edit':
      return { model: { ...m, rev: m.rev + 1, state: 'dirty', timer: true }, effects: ['startTimer'] };
    case 'timer':
    case 'flush': {
      const effects = m.timer && event.type === 'flush' ? ['stopTimer'] : [];
      const stopped = { ...m, timer: false };
      if (m.saving !== null) {
        // One save at a time: newer edits go out when this one ends; a flush
        // also tries once more should this one fail.
        const queue = event.type === 'flush' || m.rev > m.saving;
        return { model: queue ? { ...stopped, queued: true } : stopped, effects };
      }
      if (!unsaved(m)) return { model: stopped, effects };
      const started = startSave(stopped);
      return { model: started.model, effects: [...effects, ...started.effects] };
    }
    case 'saved': {
      const savedRev = Math.max(m.savedRev, event.rev);
      const done = { ...m, saving: null, savedRev };
      if (!unsaved(done)) return { model: { ...done, state: 'saved', queued: false }, effects: [] };
      if (m.queued) return startSave(done);
      return { model: { ...done, state: 'dirty' }, effects: [] };
    }
    case 'failed': {
      const done = { ...m, saving: null };
      if (m.queued) return startSave(done);
      return { model: { ...done, state: 'error' }, effects: [] };
    }
    default:
      return { model: m, effects: [] };
  }
}

export const SAVE_LABELS = { saved: 'Saved', dirty: 'Unsaved', saving: 'Saving…', error: 'Save failed' };

// The driver. `save()` captures the page's fields when called and resolves
// when the service took them (rejects on failure); `onState(state)` after
// each change of state.
export function createAutosave({ save, onState = () => {}, delayMs = SAVE_DELAY_MS, timers = globalThis }) {
  let model = initialAutosave();
  let timer = null;
  let generation = 0; // a reset drops the answers of saves started before it
  let waiters = [];

  function settleWaiters() {
    if (model.saving !== null || model.queued) return;
    const ok = !unsaved(model);
    const list = waiters;
    waiters = [];
    for (const resolve of list) resolve(ok);
  }

  function run(event) {
    const before = model.state;
    const { model: next, effects } = autosaveStep(model, event);
    model = next;
    for (const effect of effects) {
      if (effect === 'stopTimer' || effect === 'startTimer') {
        if (timer) timers.clearTimeout(timer);
        timer = null;
      }
      if (effect === 'startTimer') timer = timers.setTimeout(() => { timer = null; run({ type: 'timer' }); }, delayMs);
      if (effect === 'save') launch(model.saving);
    }
    if (model.state !== before) onState(model.state);
    settleWaiters();
  }

  function launch(rev) {
    const gen = generation;
    let pending;
    try {
      pending = Promise.resolve(save());
    } catch (e) {
      pending = Promise.reject(e);
    }
    pending.then(
      () => { if (gen === generation) run({ type: 'saved', rev }); },
      (err) => {
        if (gen !== generation) return;
        console.warn('[BF] page save failed:', err?.message ?? err);
        run({ type: 'failed', rev });
      },
    );
  }

  return {
    edit: () => run({ type: 'edit' }),
    // Saves what is unsaved now; resolves true once everything is saved,
    // false when the save failed.
    flush() {
      const done = new Promise((resolve) => waiters.push(resolve));
      run({ type: 'flush' });
      return done;
    },
    // A new page: forget the old one's timer and answers.
    reset() {
      if (timer) timers.clearTimeout(timer);
      timer = null;
      generation += 1;
      const before = model.state;
      model = initialAutosave();
      const list = waiters;
      waiters = [];
      for (const resolve of list) resolve(false);
      if (before !== model.state) onState(model.state);
    },
    get state() { return model.state; },
    get hasUnsaved() { return unsaved(model); },
  };
}
