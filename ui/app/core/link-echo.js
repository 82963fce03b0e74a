// A second launch hands each of its links to the page twice: in the event of
// its kind (a sign-in callback, an upload link) and again among the links the
// program announces while it runs. The copy from the other channel, close
// behind the first, is the same link, not a new opening of it; the same link
// again on the same channel is one (the user opened it twice).
const ECHO_WINDOW_MS = 10_000;
const MAX_REMEMBERED = 50;

const lastSeen = new Map(); // url → { channel, at }

// True when this delivery of `url` on `channel` is to be handled.
export function firstDelivery(url, channel, now = Date.now()) {
  const prior = lastSeen.get(url);
  lastSeen.delete(url);
  if (prior && prior.channel !== channel && now - prior.at < ECHO_WINDOW_MS) return false;
  lastSeen.set(url, { channel, at: now });
  while (lastSeen.size > MAX_REMEMBERED) lastSeen.delete(lastSeen.keys().next().value);
  return true;
}

export function forgetDeliveries() {
  lastSeen.clear();
}
