// What the task change stream's events mean for the board and an open
// editor: pure rules, plus the two timers that pace them (a trailing
// debounce for the board, a throttle for the editor).

export const ACTIVITY = 'task.activity';
export const DELETED = 'task.deleted';
export const CLEARED = 'tasks.cleared';

// The event's data as an object: the relay hands on the text of the event's
// data lines, normally JSON.
export function changeData(data) {
  if (data && typeof data === 'object' && !Array.isArray(data)) return data;
  if (typeof data !== 'string' || data === '') return {};
  try {
    const parsed = JSON.parse(data);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? parsed : {};
  } catch {
    return {};
  }
}

// One stream payload {request_id, event, data}:
//   {kind: 'ready'}            the stream is up (the back-off starts over)
//   {kind: 'change', change}   a change someone made
//   {kind: 'ignore'}           anything else
export function readStreamEvent(payload, { signedIn }) {
  if (!payload || typeof payload !== 'object' || !signedIn) return { kind: 'ignore' };
  if (payload.event === 'ready') return { kind: 'ready' };
  if (payload.event !== 'change') return { kind: 'ignore' };
  const change = changeData(payload.data);
  if (change.type === ACTIVITY) return { kind: 'ignore' };
  return { kind: 'change', change };
}

const isRemoval = (change) => change.type === DELETED || change.type === CLEARED;

export function changeConcerns(change, taskId) {
  if (!change || change.type === ACTIVITY || taskId === null || taskId === undefined) return false;
  const id = change.taskId === undefined || change.taskId === null || change.taskId === '' ? null : String(change.taskId);
  if (change.type === CLEARED) return true;
  if (change.type === DELETED && id === null) return true;
  return id === String(taskId);
}

// What the editor does with a change while it is open on task `openTaskId`.
//   ctx: {openTaskId, suppressed (within the page's own write window),
//         unsaved, staleShown, reopening}
// Returns {bump: add one to the stale generation, action} with action one of
//   'ignore', 'runState' (re-read the run state only), 'deleted' (deleted
//   banner), 'stale' (stale banner and a run-state re-read), 'keep' (the stale
//   banner is already up), 'reopen' (reload the editor from the service).
export function editorReaction(change, ctx) {
  if (!changeConcerns(change, ctx.openTaskId)) return { bump: false, action: 'ignore' };
  const removal = isRemoval(change);
  if (ctx.suppressed && !removal) return { bump: false, action: 'runState' };
  if (removal) return { bump: true, action: 'deleted' };
  if (ctx.unsaved) return { bump: true, action: ctx.staleShown ? 'keep' : 'stale' };
  return { bump: true, action: ctx.reopening ? 'ignore' : 'reopen' };
}

const defaultTimers = {
  set: (fn, ms) => setTimeout(fn, ms),
  clear: (t) => clearTimeout(t),
};

// A trailing debounce: a burst of calls runs `fn` once, `ms` after the last.
export function createDebounce(fn, ms, timers = defaultTimers) {
  let timer = null;
  return {
    call() {
      if (timer !== null) timers.clear(timer);
      timer = timers.set(() => {
        timer = null;
        fn();
      }, ms);
    },
    cancel() {
      if (timer !== null) timers.clear(timer);
      timer = null;
    },
    get pending() {
      return timer !== null;
    },
  };
}

// The editor's pacing: a removal is handled at once (and drops what was
// pending); any other change is kept as the latest, handled when the running
// window ends (a window starts when none runs).
export function createChangeThrottle(handle, ms, timers = defaultTimers) {
  let timer = null;
  let latest = null;
  return {
    push(change) {
      if (isRemoval(change)) {
        if (timer !== null) timers.clear(timer);
        timer = null;
        latest = null;
        handle(change);
        return;
      }
      latest = change;
      if (timer !== null) return;
      timer = timers.set(() => {
        timer = null;
        const kept = latest;
        latest = null;
        if (kept) handle(kept);
      }, ms);
    },
    cancel() {
      if (timer !== null) timers.clear(timer);
      timer = null;
      latest = null;
    },
  };
}
