// A background poll with a cursor: the first round 5 s after it starts,
// then every 30 s; failures lengthen the wait from 15 s, doubling up to
// 180 s, and one success restores the period. At most one request is in
// flight; a round that finds its previous one still running, or no session,
// only waits for the next turn.
//
//   const poll = createBackoffPoll({
//     name: 'Inbox event',                      // "[BF] {name} poll failed:"
//     fetch: (cursor) => invoke(...),           // one request
//     handle: async (result) => {...},          // what the round found
//     hasSession: () => Boolean(pageState.token),
//   });
//   poll.start(); poll.stop();
//
// A stop (sign-out) ends the poll for good: a round still in flight then
// neither moves the cursor nor reports what it found nor schedules another,
// so nothing of one account reaches the next.

export const FIRST_ROUND_MS = 5000;
export const PERIOD_MS = 30000;
export const FIRST_BACKOFF_MS = 15000;
export const MAX_BACKOFF_MS = 180000;

export function nextBackoff(current) {
  return current ? Math.min(current * 2, MAX_BACKOFF_MS) : FIRST_BACKOFF_MS;
}

export function createBackoffPoll({
  name,
  fetch,
  handle,
  hasSession,
  now = () => new Date(),
  setTimer = (fn, ms) => setTimeout(fn, ms),
  clearTimer = (t) => clearTimeout(t),
  log = (...args) => console.warn(...args),
}) {
  let cursor = null;
  let timer = null;
  let inFlight = false;
  let backoffMs = 0;
  let generation = 0;

  function schedule(delay = PERIOD_MS) {
    if (!hasSession()) return;
    if (timer !== null) clearTimer(timer);
    timer = setTimer(() => {
      timer = null;
      round();
    }, delay);
  }

  async function round() {
    if (!hasSession() || inFlight) {
      schedule(PERIOD_MS);
      return;
    }
    const gen = generation;
    inFlight = true;
    try {
      const result = await fetch(cursor);
      if (gen !== generation) return;
      // An empty cursor would restart the poll from the beginning.
      if (typeof result?.next_cursor === 'string' && result.next_cursor) cursor = result.next_cursor;
      await handle(result || {});
      if (gen !== generation) return;
      backoffMs = 0;
      schedule(PERIOD_MS);
    } catch (e) {
      if (gen !== generation) return;
      log(`[BF] ${name} poll failed:`, e);
      backoffMs = nextBackoff(backoffMs);
      schedule(backoffMs);
    } finally {
      if (gen === generation) inFlight = false;
    }
  }

  function stop() {
    generation += 1;
    if (timer !== null) clearTimer(timer);
    timer = null;
    inFlight = false;
    backoffMs = 0;
  }

  return {
    // Starts afresh from now: events from before the start are not reported.
    start() {
      if (!hasSession()) return;
      stop();
      cursor = now().toISOString();
      schedule(FIRST_ROUND_MS);
    },
    // Stops the poll and forgets its cursor.
    stop() {
      stop();
      cursor = null;
    },
    round,
    get cursor() {
      return cursor;
    },
    get backoffMs() {
      return backoffMs;
    },
    get inFlight() {
      return inFlight;
    },
    get scheduled() {
      return timer !== null;
    },
  };
}
