// The events already handled, shared by both polls and the feed alerts so
// that one event is handled once within ten minutes whichever source
// delivers it. Every lookup and insertion first forgets older entries.

export const SEEN_TTL_MS = 10 * 60 * 1000;
// However many events arrive within the ten minutes, the oldest keys go
// past this many.
export const SEEN_MAX = 2000;

export function createSeenEvents({ now = () => Date.now(), ttlMs = SEEN_TTL_MS, max = SEEN_MAX } = {}) {
  const seen = new Map(); // key -> first handled (ms), oldest first

  // Forgets the expired keys and, to make `room`, the oldest past the bound.
  function prune(room = 0) {
    const cutoff = now() - ttlMs;
    for (const [key, at] of seen) {
      if (at >= cutoff && seen.size + room <= max) break;
      seen.delete(key);
    }
  }

  return {
    has(key) {
      prune();
      return seen.has(key);
    },
    add(key) {
      prune(1);
      if (!seen.has(key)) seen.set(key, now());
    },
    // Records the key; true when it was new.
    claim(key) {
      prune(1);
      if (seen.has(key)) return false;
      seen.set(key, now());
      return true;
    },
    clear: () => seen.clear(),
    get size() {
      return seen.size;
    },
  };
}

// An inbox event's key: its event_id, else type:item_id:occurred_at.
export function inboxEventKey(event) {
  if (event?.event_id) return String(event.event_id);
  return `${event?.type || 'unknown'}:${event?.item_id || 'none'}:${event?.occurred_at || ''}`;
}

export const feedItemKey = (id) => `cv:${id}`;
