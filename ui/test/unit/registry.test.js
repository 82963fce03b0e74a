import { beforeEach, describe, expect, it, vi } from 'vitest';
import { installBridge, flush } from './bridge-double.js';
import {
  register, resetRegistryForTests, handlerOwner, eventOwner, keyHandlers, services, runHooks, publishHandlers,
} from '../../app/core/registry.js';
import { createStore } from '../../app/core/store.js';
import { startSignedInServices, stopSignedInServices } from '../../app/auth/services.js';
import { subscribeToNativeEvents } from '../../app/shell/events.js';

beforeEach(() => resetRegistryForTests());

describe('the feature registry', () => {
  it('refuses a name claimed twice, an unknown part and a handler that is no function', () => {
    register({ name: 'a', handlers: { go: () => 1 }, panels: { p: { render: () => '' } }, events: { e: () => {} } });
    const cases = [
      [{ name: 'a' }, /registered twice/],
      [{ name: 'b', handlers: { go: () => 2 } }, /handler go already belongs to a/],
      [{ name: 'c', panels: { p: { render: () => '' } } }, /panel p already belongs to a/],
      [{ name: 'd', events: { e: () => {} } }, /event e already belongs to a/],
      [{ name: 'e', handelrs: {} }, /unknown part "handelrs"/],
      [{ name: 'f', hooks: { signedin: () => {} } }, /unknown hook "signedin"/],
      [{ name: 'g', handlers: { x: 'nope' } }, /handler x needs a function/],
      [{ name: 'h', panels: { q: {} } }, /panel q needs render/],
      [{}, /needs a name/],
    ];
    for (const [feature, error] of cases) expect(() => register(feature)).toThrow(error);
    expect(handlerOwner('go')).toBe('a');
    expect(eventOwner('e')).toBe('a');
  });

  it('orders keys and services by their order, then by load order', () => {
    register({ name: 'a', keys: [{ order: 50, handle: () => 'a50' }, { handle: () => 'a100' }], services: [{ order: 40, start: () => 'a40' }] });
    register({ name: 'b', keys: [{ order: 10, handle: () => 'b10' }, { order: 50, handle: () => 'b50' }], services: [{ order: 10, start: () => 'b10' }, { order: 40, start: () => 'b40' }] });
    expect(keyHandlers().map((k) => k.handle())).toEqual(['b10', 'a50', 'b50', 'a100']);
    expect(services().map((s) => s.start())).toEqual(['b10', 'a40', 'b40']);
  });

  it('starts services in order, stops them in reverse, and one failure stops nothing else', () => {
    const seen = [];
    register({ name: 'a', services: [{ order: 20, start: () => seen.push('a+'), stop: () => seen.push('a-') }] });
    register({ name: 'b', services: [{ order: 10, start: () => { throw new Error('x'); }, stop: () => seen.push('b-') }] });
    register({ name: 'c', services: [{ order: 30, start: (ctx) => seen.push(`c+${ctx.fresh}`) }] });
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    stopSignedInServices(); // nothing started yet: nothing to stop
    startSignedInServices({ fresh: true });
    stopSignedInServices();
    stopSignedInServices();
    err.mockRestore();
    expect(seen).toEqual(['a+', 'c+true', 'a-', 'b-']);
  });

  it('runs every hook of a kind even when one fails', async () => {
    const seen = [];
    register({ name: 'a', hooks: { signedIn: () => { throw new Error('x'); } } });
    register({ name: 'b', hooks: { signedIn: async (ctx) => { seen.push(ctx); throw new Error('y'); } } });
    register({ name: 'c', hooks: { signedIn: (ctx) => seen.push(ctx) } });
    const err = vi.spyOn(console, 'error').mockImplementation(() => {});
    await runHooks('signedIn', 1);
    expect(err).toHaveBeenCalledTimes(2);
    err.mockRestore();
    expect(seen).toEqual([1, 1]);
  });

  it('publishes handlers of features that register later too, and subscribes their events', async () => {
    installBridge({});
    const target = {};
    publishHandlers(target);
    subscribeToNativeEvents();
    const got = [];
    register({ name: 'late', handlers: { lateGo: () => 'went' }, events: { 'late-event': (p) => got.push(p) } });
    expect(target.lateGo()).toBe('went');
    await flush();
    window.__corvane_emit('late-event', { n: 1 });
    expect(got).toEqual([{ n: 1 }]);
  });
});

describe('a feature store', () => {
  it('tells subscribers only about real changes, with the previous state', () => {
    const store = createStore({ items: [], open: false });
    const seen = [];
    const off = store.subscribe((s, prev) => seen.push([prev.open, s.open]));
    store.set({ open: false });
    store.set({ open: true });
    store.update((s) => s);
    store.update((s) => ({ ...s, open: false }));
    off();
    store.set({ open: true });
    expect(seen).toEqual([[false, true], [true, false]]);
    expect(store.reset()).toEqual({ items: [], open: false });
  });
});
