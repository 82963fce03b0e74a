import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge } from './bridge-double.js';

// Lets promise callbacks run under fake timers.
const flush = () => vi.advanceTimersByTimeAsync(0);
import { createStreamFollower, createStreamRouter } from '../../app/core/stream.js';

// A stream command that stays open until the test settles it.
function openStreams() {
  const open = [];
  const bridge = installBridge({
    s: (args) => new Promise((resolve, reject) => open.push({ id: args.requestId, resolve, reject })),
    s_cancel: () => null,
  });
  return { bridge, open };
}

describe('the stream follower', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  let n = 0;
  const follower = (extra = {}) => createStreamFollower({
    command: 's', cancelCommand: 's_cancel', makeRequestId: () => `r${++n}`,
    backoff: { initialMs: 1000, maxMs: 4000, resetOn: 'ready' }, ...extra,
  });

  it('hands on only its own request\'s payloads', async () => {
    openStreams();
    const got = [];
    const f = follower({ onPayload: (p) => got.push(p.event) });
    const id = f.start();
    expect(f.start()).toBe(id); // already open: no second stream
    expect(f.deliver({ request_id: id, event: 'change' })).toBe(true);
    expect(f.deliver({ request_id: 'other', event: 'change' })).toBe(false);
    expect(f.deliver(null)).toBe(false);
    expect(got).toEqual(['change']);
  });

  it('reopens after 1, 2, 4, 4 s, back to 1 s after "ready", and drops the old request\'s payloads', async () => {
    const { bridge, open } = openStreams();
    const f = follower();
    f.start();
    await flush();
    const waits = [];
    for (let round = 0; round < 4; round++) {
      const first = open[open.length - 1];
      first.reject('Network error');
      await flush();
      waits.push(f.nextDelayMs);
      expect(f.waiting).toBe(true);
      await vi.runOnlyPendingTimersAsync();
      await flush();
      expect(f.deliver({ request_id: first.id, event: 'x' })).toBe(false);
    }
    expect(waits).toEqual([2000, 4000, 4000, 4000]);
    f.deliver({ request_id: f.requestId, event: 'ready' });
    expect(f.nextDelayMs).toBe(1000);
    expect(bridge.callsOf('s')).toHaveLength(5);
  });

  it('stop cancels the relay by its id, and a late settle of it starts nothing', async () => {
    const { bridge, open } = openStreams();
    const f = follower();
    const id = f.start();
    await flush();
    expect(f.stop()).toBe(id);
    open[0].resolve(null);
    await flush();
    await vi.runAllTimersAsync();
    expect(bridge.callsOf('s_cancel').map((c) => c.args)).toEqual([{ requestId: id }]);
    expect(bridge.callsOf('s')).toHaveLength(1);
    expect(f.active).toBe(false);
  });

  it('without back-off it settles once and stays closed; canReopen false keeps it closed', async () => {
    const { bridge, open } = openStreams();
    const settled = [];
    const once = follower({ backoff: null, onSettled: (id, outcome) => settled.push(outcome) });
    once.start();
    await flush();
    open[0].resolve(null);
    await flush();
    await vi.runAllTimersAsync();
    const signedOut = follower({ canReopen: () => false });
    signedOut.start();
    await flush();
    open[1].resolve(null);
    await flush();
    await vi.runAllTimersAsync();
    expect(settled).toHaveLength(1);
    const outcomes = [];
    const failing = follower({ backoff: null, onSettled: (id, outcome) => outcomes.push(outcome) });
    failing.start();
    await flush();
    open[2].reject('Network error: refused');
    await flush();
    expect(outcomes).toEqual([{ ok: false, error: 'Network error: refused' }]);
    expect(settled).toEqual([{ ok: true }]);
    expect(bridge.callsOf('s')).toHaveLength(3);
  });
});

describe('the stream router', () => {
  it('routes payloads to the follower that owns their request', () => {
    installBridge({ s: () => new Promise(() => {}) });
    const got = [];
    const router = createStreamRouter();
    const a = createStreamFollower({ command: 's', makeRequestId: () => 'a', onPayload: (p) => got.push(['a', p.event]) });
    const b = createStreamFollower({ command: 's', makeRequestId: () => 'b', onPayload: (p) => got.push(['b', p.event]) });
    a.start();
    b.start();
    router.add(a);
    router.add(b);
    router.deliver({ request_id: 'b', event: 'delta' });
    router.deliver({ request_id: 'a', event: 'done' });
    router.remove('a');
    expect(router.deliver({ request_id: 'a', event: 'late' })).toBe(false);
    expect(got).toEqual([['b', 'delta'], ['a', 'done']]);
  });
});
