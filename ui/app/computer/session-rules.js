// The pure rules of the Computer panel: where a session URL points, and
// what a failed wake-up does next.

// A session URL from the service as an absolute address: one beginning
// with "http" is used as it is, anything else is joined to the service's
// address with exactly one "/".
export function absoluteSessionUrl(url, base) {
  const u = String(url ?? '');
  if (/^http/i.test(u)) return u;
  return `${String(base ?? '').replace(/\/+$/, '')}/${u.replace(/^\/+/, '')}`;
}

// After a failed wake (no session, or the frame did not load in time): the
// first failure after an open retries once by itself, the second gives up
// and offers "Retry".
export function afterWakeFailure(state) {
  if (!state.autoRetried) return { state: { ...state, autoRetried: true }, next: 'retry' };
  return { state, next: 'give-up' };
}
