// Pages: the autosave state machine and its driver, the slug rules and the
// list's text rules.
import { describe, expect, it, vi } from 'vitest';
import { autosaveStep, createAutosave, initialAutosave } from '../../app/pages/autosave.js';
import {
  deleteBlockedReason, globalTooLong, listPath, sizeText, slugAfterTitle, slugDirtyAfterInput, slugify, sortKey,
} from '../../app/pages/rules.js';

// Runs events from the start; each row: events, the state after them, the
// effects of the last event.
function runEvents(events) {
  let model = initialAutosave();
  let effects = [];
  for (const e of events) ({ model, effects } = autosaveStep(model, typeof e === 'string' ? { type: e } : e));
  return { model, effects };
}

describe('autosave state machine', () => {
  it.each([
    ['an edit makes the page dirty and starts the timer', ['edit'], 'dirty', ['startTimer']],
    ['another edit restarts the timer', ['edit', 'edit'], 'dirty', ['startTimer']],
    ['the timer saves', ['edit', 'timer'], 'saving', ['save']],
    ['a save that succeeds marks it saved', ['edit', 'timer', { type: 'saved', rev: 1 }], 'saved', []],
    ['a save that fails marks the error', ['edit', 'timer', { type: 'failed', rev: 1 }], 'error', []],
    ['an edit during a save makes it dirty again', ['edit', 'timer', 'edit'], 'dirty', ['startTimer']],
    ['a save that ends after a newer edit leaves it dirty', ['edit', 'timer', 'edit', { type: 'saved', rev: 1 }], 'dirty', []],
    ['the newer edit is saved when its timer fires', ['edit', 'timer', 'edit', { type: 'saved', rev: 1 }, 'timer'], 'saving', ['save']],
    ['a timer that fires during a save saves the newer edit after it', ['edit', 'timer', 'edit', 'timer', { type: 'saved', rev: 1 }], 'saving', ['save']],
    ['an edit after a failure makes it dirty', ['edit', 'timer', { type: 'failed', rev: 1 }, 'edit'], 'dirty', ['startTimer']],
    ['close (a flush) with a pending edit saves at once', ['edit', 'flush'], 'saving', ['stopTimer', 'save']],
    ['close after a failed save retries it', ['edit', 'timer', { type: 'failed', rev: 1 }, 'flush'], 'saving', ['save']],
    ['close during a save that then fails tries once more', ['edit', 'timer', 'flush', { type: 'failed', rev: 1 }], 'saving', ['save']],
    ['close with nothing unsaved does nothing', ['edit', 'timer', { type: 'saved', rev: 1 }, 'flush'], 'saved', []],
    ['switch (a flush) with nothing edited does nothing', ['flush'], 'saved', []],
  ])('%s', (_name, events, state, effects) => {
    const out = runEvents(events);
    expect(out.model.state).toBe(state);
    expect(out.effects).toEqual(effects);
  });

  it('the retry on close fails again: the error stays, no endless retries', () => {
    const out = runEvents(['edit', 'timer', 'flush', { type: 'failed', rev: 1 }, { type: 'failed', rev: 1 }]);
    expect(out.model.state).toBe('error');
    expect(out.effects).toEqual([]);
  });
});

describe('autosave driver', () => {
  function driver(results) {
    vi.useFakeTimers();
    const saves = [];
    const states = [];
    const autosave = createAutosave({
      save: () => {
        saves.push(Date.now());
        const ok = results.shift() ?? true;
        return ok ? Promise.resolve() : Promise.reject(new Error('HTTP 503'));
      },
      onState: (s) => states.push(s),
    });
    return { autosave, saves, states };
  }

  it('typing that stops for 800 ms saves exactly once; typing within restarts the wait', async () => {
    const { autosave, saves, states } = driver([true]);
    autosave.edit();
    await vi.advanceTimersByTimeAsync(500);
    autosave.edit();
    await vi.advanceTimersByTimeAsync(799);
    expect(saves).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(saves).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(saves).toHaveLength(1);
    expect(states).toEqual(['dirty', 'saving', 'saved']);
    vi.useRealTimers();
  });

  it('flush resolves false when the retry fails and true once it succeeds', async () => {
    const { autosave, saves } = driver([false, false, true]);
    autosave.edit();
    await vi.advanceTimersByTimeAsync(800);
    expect(autosave.state).toBe('error');
    await expect(autosave.flush()).resolves.toBe(false);
    await expect(autosave.flush()).resolves.toBe(true);
    expect(saves).toHaveLength(3);
    expect(autosave.state).toBe('saved');
    vi.useRealTimers();
  });

  it('an answer from before a reset (another page opened) changes nothing', async () => {
    vi.useFakeTimers();
    let finish;
    const autosave = createAutosave({ save: () => new Promise((r) => { finish = r; }) });
    autosave.edit();
    autosave.flush();
    autosave.reset();
    autosave.edit();
    finish();
    await vi.advanceTimersByTimeAsync(0);
    expect(autosave.state).toBe('dirty');
    vi.useRealTimers();
  });
});

describe('slug rules', () => {
  it.each([
    ['Héllo, Wörld!', 'hello-world'],
    ['  Release notes: v2.1  ', 'release-notes-v2-1'],
    ['Crème brûlée — à la carte', 'creme-brulee-a-la-carte'],
    ['ＦＵＬＬ width', 'full-width'],
    ['日本語', ''],
    ['---', ''],
    ['a'.repeat(100), 'a'.repeat(80)],
    ['', ''],
  ])('%j gives %j', (title, slug) => {
    expect(slugify(title)).toBe(slug);
  });

  it('a new page follows its title; an opened page keeps its slug', () => {
    expect(slugAfterTitle({ title: 'New name', slug: 'old' }, false)).toBe('new-name');
    expect(slugAfterTitle({ title: 'New name', slug: 'old' }, true)).toBe('old');
  });

  it.each([['my-slug', true], ['   ', false], ['', false]])('slug input %j: slugDirty %s', (value, dirty) => {
    expect(slugDirtyAfterInput(value)).toBe(dirty);
  });
});

describe('list rules', () => {
  it.each([['updated'], ['size_asc'], ['title_desc']])('%s is a sort key', (k) => expect(sortKey(k)).toBe(k));
  it.each([['newest'], [''], [null], [42]])('%j reads as "updated"', (k) => expect(sortKey(k)).toBe('updated'));

  it('the list query keeps its order and encodes its values', () => {
    expect(listPath({ search: '', projectFilter: '', sort: 'updated' })).toBe('/app/pages?sort=updated&limit=500');
    expect(listPath({ search: 'a&b c', projectFilter: 'p/1', sort: 'bogus' }))
      .toBe('/app/pages?q=a%26b%20c&projectId=p%2F1&sort=updated&limit=500');
  });

  it.each([[0, '0 B'], [1023, '1023 B'], [1024, '1.0 KB'], [1536, '1.5 KB'], [1048576, '1.0 MB']])('%d bytes: %s', (n, text) => {
    expect(sizeText(n)).toBe(text);
  });

  it('content of exactly 8000 characters may be global; 8001 may not, and the toast says 8001', () => {
    expect(globalTooLong('x'.repeat(8000))).toBeNull();
    expect(globalTooLong('x'.repeat(8001))).toBe('Global page content must be 8000 characters or fewer (currently 8001).');
  });

  it('system pages and the global page cannot be deleted', () => {
    expect(deleteBlockedReason({ deletable: false })).toBe('System page — cannot be deleted (you can still edit it)');
    expect(deleteBlockedReason({ deletable: true, is_global: true })).toBe('Unset global before deleting');
    expect(deleteBlockedReason({ deletable: true, is_global: false })).toBeNull();
  });
});
