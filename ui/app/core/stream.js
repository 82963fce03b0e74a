// The one way the page follows a native event stream (quick chat, live
// shared chat, tasks, Gleanwire). A follower owns its request id: it opens
// the stream command, hands on only the payloads of its current request,
// reopens after the stream settles with the back-off it was given, and
// sends the cancel command when stopped. Features never write this again.
//
//   const follower = createStreamFollower({
//     command: 'tasks_stream', cancelCommand: 'tasks_stream_cancel',
//     makeRequestId: () => `tasks-${Date.now()}-${Math.floor(performance.now())}`,
//     args: (requestId) => ({ requestId }),     // what the command is given
//     onPayload: (payload) => {...},           // payloads of the current request
//     backoff: { initialMs: 1000, maxMs: 60000, resetOn: 'ready' },  // null: no reopening
//     canReopen: () => Boolean(pageState.token),
//     beforeReopen: () => ensureFreshSession(),  // awaited, whatever its outcome
//     onReopened: () => {...},
//     onSettled: (id, {ok, error}) => {...},   // the current request resolved (ok) or rejected
//   });
//   follower.start(); follower.stop(); follower.deliver(payload);
//
// The feature's event handler calls `deliver(payload)`; the follower drops
// payloads whose request_id is not its current one.
import { invoke } from '../bridge.js';

export function defaultRequestId(prefix) {
  const now = Date.now();
  const hi = typeof performance !== 'undefined' ? Math.floor(performance.now()) : 0;
  return `${prefix}-${now}-${hi}`;
}

export function createStreamFollower(options) {
  const {
    command,
    cancelCommand,
    makeRequestId = () => defaultRequestId(command),
    args = (requestId) => ({ requestId }),
    onPayload = () => {},
    backoff = null,
    canReopen = () => true,
    beforeReopen = null,
    onReopened = null,
    onSettled = null,
    setTimer = (fn, ms) => setTimeout(fn, ms),
    clearTimer = (t) => clearTimeout(t),
  } = options;

  const initialDelay = backoff?.initialMs ?? 1000;
  let requestId = null;
  let active = false;
  let delay = initialDelay;
  let timer = null;

  function open() {
    const id = makeRequestId();
    requestId = id;
    active = true;
    const settle = (outcome) => {
      if (requestId !== id) return; // a stop or a newer request owns the state
      active = false;
      onSettled?.(id, outcome);
      if (!backoff || !canReopen()) return;
      const wait = delay;
      delay = Math.min(delay * 2, backoff.maxMs ?? 60000);
      timer = setTimer(async () => {
        timer = null;
        if (requestId !== id) return;
        if (beforeReopen) {
          try {
            await beforeReopen();
          } catch {
            /* reopen whatever the check said */
          }
        }
        if (requestId !== id || active) return;
        open();
        onReopened?.();
      }, wait);
    };
    let call;
    try {
      call = invoke(command, args(id));
    } catch {
      call = Promise.reject();
    }
    Promise.resolve(call).then(
      () => settle({ ok: true }),
      (reason) => settle({ ok: false, error: typeof reason === 'string' ? reason : String(reason?.message ?? reason ?? '') }),
    );
    return id;
  }

  return {
    // Opens the stream unless it is open (or waiting to reopen).
    start() {
      if (active || timer !== null) return requestId;
      return open();
    },
    // Closes the stream for good: no reopening, the relay is cancelled.
    stop() {
      if (timer !== null) clearTimer(timer);
      timer = null;
      const id = requestId;
      requestId = null;
      active = false;
      delay = initialDelay;
      if (id && cancelCommand) invoke(cancelCommand, { requestId: id }).catch(() => {});
      return id;
    },
    // Hands on a payload of the current request; true when it was taken.
    deliver(payload) {
      if (!payload || !requestId || payload.request_id !== requestId) return false;
      if (backoff?.resetOn && payload.event === backoff.resetOn) delay = initialDelay;
      onPayload(payload);
      return true;
    },
    get requestId() {
      return requestId;
    },
    get active() {
      return active;
    },
    get waiting() {
      return timer !== null;
    },
    get nextDelayMs() {
      return delay;
    },
  };
}

// Routes the payloads of one native event to whichever follower owns their
// request id: for features with several open requests at once (the chat's
// foreground and background turns).
export function createStreamRouter() {
  const owners = new Map(); // request id -> follower
  return {
    add(follower) {
      if (follower.requestId) owners.set(follower.requestId, follower);
    },
    remove(requestId) {
      owners.delete(requestId);
    },
    deliver(payload) {
      const owner = payload && owners.get(payload.request_id);
      return owner ? owner.deliver(payload) : false;
    },
    has: (requestId) => owners.has(requestId),
    get size() {
      return owners.size;
    },
  };
}
