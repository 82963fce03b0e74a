import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBackoffPoll, nextBackoff } from '../../app/alerts/backoff-poll.js';
import { createSeenEvents, inboxEventKey } from '../../app/alerts/seen-events.js';
import { parsePrefs, readNotificationPrefs, updateNotificationPreference, PREFS_KEY } from '../../app/alerts/prefs.js';
import { feedAlertDue, feedAlert, changeEffect, prependItem, parseChangeData, feedIcon, feedPanel } from '../../app/alerts/feed-rules.js';
import { applyUpdateCheck, createUpdateState, toastAction } from '../../app/alerts/update-rules.js';
import { desktopAlert } from '../../app/alerts/permission.js';
import { installBridge } from './bridge-double.js';

describe('the back-off poll', () => {
  let session;
  beforeEach(() => {
    vi.useFakeTimers({ now: Date.parse('2026-03-02T10:00:00Z') });
    session = true;
  });
  afterEach(() => vi.useRealTimers());

  function makePoll(answers, handle = async () => {}) {
    const cursors = [];
    const poll = createBackoffPoll({
      name: 'Test',
      fetch: async (cursor) => {
        cursors.push(cursor);
        const a = answers.shift();
        if (a instanceof Error) throw a;
        return a;
      },
      handle,
      hasSession: () => session,
      log: () => {},
    });
    return { poll, cursors };
  }

  it('starts from the sign-in time, 5 s later, then every 30 s', async () => {
    const { poll, cursors } = makePoll([{ next_cursor: 'c1' }, { next_cursor: 'c2' }]);
    poll.start();
    await vi.advanceTimersByTimeAsync(4999);
    expect(cursors).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(cursors).toEqual(['2026-03-02T10:00:00.000Z']);
    await vi.advanceTimersByTimeAsync(30000);
    expect(cursors).toEqual(['2026-03-02T10:00:00.000Z', 'c1']);
    expect(poll.cursor).toBe('c2');
  });

  it('backs off 15, 30, 60 s on failures; a success restores 30 s', async () => {
    const { poll, cursors } = makePoll([new Error('a'), new Error('b'), new Error('c'), { next_cursor: 'ok' }, new Error('d')]);
    poll.start();
    const at = [];
    const times = [5000, 15000, 30000, 60000, 30000];
    for (const t of times) {
      await vi.advanceTimersByTimeAsync(t - 1);
      const before = cursors.length;
      await vi.advanceTimersByTimeAsync(1);
      at.push(cursors.length - before);
    }
    expect(at).toEqual([1, 1, 1, 1, 1]);
    expect(poll.backoffMs).toBe(15000);
    expect([0, 15000, 30000, 60000, 90000, 120000, 180000].map(nextBackoff)).toEqual([15000, 30000, 60000, 120000, 180000, 180000, 180000]);
  });

  it('never lets an empty cursor replace a good one', async () => {
    const { poll } = makePoll([{ next_cursor: 'c1' }, { next_cursor: '' }, {}]);
    poll.start();
    await vi.advanceTimersByTimeAsync(5000 + 30000 + 30000);
    expect(poll.cursor).toBe('c1');
  });

  it('skips its turn while a round is in flight, and stops without a session', async () => {
    let release;
    const { poll, cursors } = makePoll([]);
    const slow = createBackoffPoll({
      name: 'Slow', fetch: (c) => { cursors.push(c); return new Promise((r) => { release = r; }); },
      handle: async () => {}, hasSession: () => session, log: () => {},
    });
    slow.start();
    await vi.advanceTimersByTimeAsync(5000);
    await slow.round(); // a second round while the first is in flight only reschedules
    expect(cursors).toHaveLength(1);
    release({ next_cursor: 'x' });
    await vi.advanceTimersByTimeAsync(0);
    session = false;
    await vi.advanceTimersByTimeAsync(30000);
    expect(cursors).toHaveLength(1);
    expect(slow.scheduled).toBe(false);
    poll.stop();
  });

  it('a round in flight at sign-out reports nothing and moves nothing', async () => {
    let release;
    const handled = [];
    const poll = createBackoffPoll({
      name: 'Gen', fetch: () => new Promise((r) => { release = r; }),
      handle: async (r) => handled.push(r), hasSession: () => session, log: () => {},
    });
    poll.start();
    await vi.advanceTimersByTimeAsync(5000);
    poll.stop();
    poll.start(); // the next account
    const fresh = poll.cursor;
    release({ next_cursor: 'old-account', events: [{}] });
    await vi.advanceTimersByTimeAsync(0);
    expect(handled).toEqual([]);
    expect(poll.cursor).toBe(fresh);
    expect(poll.inFlight).toBe(false);
  });
});

describe('seen events', () => {
  it('remember a key for ten minutes, then forget it', () => {
    let t = 0;
    const seen = createSeenEvents({ now: () => t });
    expect(seen.claim('a')).toBe(true);
    expect(seen.claim('a')).toBe(false);
    t = 10 * 60 * 1000;
    expect(seen.has('a')).toBe(true);
    t += 1;
    expect(seen.has('a')).toBe(false);
    expect(seen.size).toBe(0);
  });

  it('keep at most their bound of keys within the ten minutes, forgetting the oldest', () => {
    const seen = createSeenEvents({ now: () => 0, max: 3 });
    for (const key of ['a', 'b', 'c', 'd']) seen.add(key);
    expect(seen.size).toBe(3);
    expect(seen.claim('a')).toBe(true); // forgotten, so new again; 'b' goes
    expect(seen.has('b')).toBe(false);
    expect(seen.has('d')).toBe(true);
  });

  it.each([
    [{ event_id: 'e1', type: 'inbox_new' }, 'e1'],
    [{ type: 'inbox_new', item_id: 'i1', occurred_at: '2026-03-02T10:00:00Z' }, 'inbox_new:i1:2026-03-02T10:00:00Z'],
    [{}, 'unknown:none:'],
  ])('the key of %j is %s', (event, key) => expect(inboxEventKey(event)).toBe(key));
});

describe('notification preferences', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [null, {}],
    ['not json', {}],
    ['[1,2]', {}],
    ['"text"', {}],
    ['{"desktopEnabled":true,"inAppToasts":false}', { desktopEnabled: true, inAppToasts: false }],
  ])('%j reads over the defaults', (text, over) => {
    expect(parsePrefs(text)).toEqual({ desktopEnabled: false, inAppToasts: true, inboxNew: true, inboxCompleted: true, uploadResults: true, gleanwire: true, ...over });
  });

  it('are written whole with the changed value as a boolean', () => {
    localStorage.setItem(PREFS_KEY, '{"inboxNew":false}');
    updateNotificationPreference('desktopEnabled', 'yes');
    expect(JSON.parse(localStorage.getItem(PREFS_KEY))).toEqual({ desktopEnabled: true, inAppToasts: true, inboxNew: false, inboxCompleted: true, uploadResults: true, gleanwire: true });
    expect(readNotificationPrefs().desktopEnabled).toBe(true);
  });
});

describe('feed alerts', () => {
  const on = { desktopEnabled: true, gleanwire: true };
  const ctx = (over = {}) => ({ seen: () => false, prefs: on, focused: true, panel: 'agents', openTaskCode: null, openConversationId: null, ...over });
  const task = { id: 'g1', type: 'task_run', title: 'Done', data: { task_code: 'T-1' } };
  const chat = { id: 'g2', type: 'chat_turn', data: { conversation_id: 'c9' } };

  it.each([
    ['focused elsewhere', task, ctx(), true],
    ['feed panel open and focused', task, ctx({ panel: 'gleanwire' }), false],
    ['feed panel open in the background', task, ctx({ panel: 'gleanwire', focused: false }), true],
    ['its task open in the editor', task, ctx({ panel: 'tasks', openTaskCode: 'T-1' }), false],
    ['another task open', task, ctx({ panel: 'tasks', openTaskCode: 'T-2' }), true],
    ['its conversation open', chat, ctx({ panel: 'quickChat', openConversationId: 'c9' }), false],
    ['its conversation open in the background', chat, ctx({ panel: 'quickChat', openConversationId: 'c9', focused: false }), true],
    ['already seen', task, ctx({ seen: (k) => k === 'cv:g1' }), false],
    ['desktop alerts off', task, ctx({ prefs: { desktopEnabled: false } }), false],
    ['feed alerts off', task, ctx({ prefs: { desktopEnabled: true, gleanwire: false } }), false],
    ['feed pref missing counts as on', task, ctx({ prefs: { desktopEnabled: true } }), true],
    ['an item without id', { type: 'system' }, ctx(), false],
  ])('%s: due %s', (_l, item, c, want) => expect(feedAlertDue(item, c)).toBe(want));

  it('carries the item in its extra fields, absent ones empty', () => {
    expect(feedAlert({ id: 7, type: 'runbook_run', data: { runbook_id: 'rb1' } })).toEqual({
      title: 'Corvane', body: '', extra: { kind: 'gleanwire', id: '7', type: 'runbook_run', task_code: '', runbook_id: 'rb1', conversation_id: '' },
    });
  });
});

describe('feed changes', () => {
  it.each([
    [{ type: 'item', item: { id: 'a' }, notify: true }, { unseen: 'add', item: { id: 'a' }, refresh: true, notify: { id: 'a' } }],
    [{ type: 'item', item: { id: 'a' } }, { unseen: 'add', item: { id: 'a' }, refresh: true, notify: null }],
    [{ type: 'item', notify: true }, { unseen: 'add', item: null, refresh: true, notify: null }],
    [{ type: 'seen' }, { unseen: 'zero', item: null, refresh: false, notify: null }],
    [{ type: 'archived_all' }, { unseen: null, item: null, refresh: true, notify: null }],
    [{ type: 'weather' }, null],
  ])('%j', (data, want) => expect(changeEffect(data)).toEqual(want));

  it('puts a new item first, drops its older copy and keeps 50', () => {
    const items = Array.from({ length: 50 }, (_, i) => ({ id: `i${i}` }));
    const next = prependItem(items, { id: 'i7', title: 'new' });
    expect(next).toHaveLength(50);
    expect(next[0]).toEqual({ id: 'i7', title: 'new' });
    expect(next.filter((i) => i.id === 'i7')).toHaveLength(1);
    expect(prependItem(items, { id: 'z' }).at(-1)).toEqual({ id: 'i48' });
  });

  it('reads stream data and types', () => {
    expect([parseChangeData('{"type":"seen"}'), parseChangeData('oops'), parseChangeData('[1]'), parseChangeData('')]).toEqual([{ type: 'seen' }, {}, {}, {}]);
    expect(['task_run', 'runbook_run', 'chat_turn', 'stash', 'system', 'x'].map((t) => [feedIcon(t), feedPanel(t)])).toEqual([
      ['bi-list-check', 'tasks'], ['bi-play-circle', 'runbooks'], ['bi-chat-text', 'quickChat'], ['bi-bookmark-heart', 'stash'], ['bi-bell', null], ['bi-bell', null],
    ]);
  });
});

describe('the update notice', () => {
  it('shows a version once; a dismissal holds until another version', () => {
    let s = applyUpdateCheck(createUpdateState(), { available: true, new_version: '0.3.17' });
    expect(toastAction(s, null)).toBe('show');
    s = { ...s, shownVersion: '0.3.17' };
    expect(toastAction(s, '0.3.17')).toBe('keep');
    s = { ...s, dismissed: true };
    s = applyUpdateCheck(s, { available: true, new_version: '0.3.17' });
    expect(toastAction(s, null)).toBe('keep');
    s = applyUpdateCheck(s, { available: true, new_version: '0.3.18' });
    expect(s.dismissed).toBe(false);
    expect(toastAction(s, null)).toBe('show');
    s = applyUpdateCheck(s, { available: false, new_version: null });
    expect(toastAction(s, '0.3.17')).toBe('remove');
  });
});

describe('desktop alerts by preference and permission', () => {
  const shown = [];
  beforeEach(() => {
    shown.length = 0;
    localStorage.clear();
  });
  afterEach(() => { delete globalThis.Notification; });

  function webPermission(permission) {
    globalThis.Notification = class {
      static permission = permission;
      constructor(title, options) { shown.push([title, options.body]); }
    };
  }

  it.each([
    // desktopEnabled, web permission, the shell's answer, shown, status text
    [false, 'granted', true, false, 'Allowed'],
    [true, 'granted', false, true, 'Allowed'],
    [true, 'default', true, true, 'Allowed'],
    [true, 'default', false, false, 'Not requested'],
    // Here a denied web permission reads as not requested, and alerts nothing.
    [true, 'denied', true, false, 'Not requested'],
  ])('enabled %s, web %s, shell %s: shown %s', async (enabled, web, shell, want, status) => {
    installBridge({ 'plugin:notification|is_permission_granted': () => shell });
    webPermission(web);
    document.body.innerHTML = '<span id="notif-permission-status"></span>';
    localStorage.setItem(PREFS_KEY, JSON.stringify({ desktopEnabled: enabled }));
    await desktopAlert('Done', null);
    expect(shown).toEqual(want ? [['Done', '']] : []);
    if (enabled) expect(document.getElementById('notif-permission-status').textContent).toBe(status);
  });
});
