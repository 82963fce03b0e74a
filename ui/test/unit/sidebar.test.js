import { describe, expect, it } from 'vitest';
import {
  clampNavHeight, isVisible, orderIds, pickerPosition, prefsFromDialog, readPrefs, readWidth, tabTop,
} from '../../app/sidebar/prefs.js';

const SKELETON = ['chats', 'projects', 'tasks', 'runbooks', 'pages', 'stash', 'gleanwire', 'computer', 'agents', 'inbox', 'mailboxes', 'files', 'upload', 'watched'];

describe('the Navigator order', () => {
  it.each([
    ['a stored order is followed', ['files', 'chats'], ['files', 'chats', 'projects', 'tasks']],
    ['an id no item has, or one twice, changes nothing else', ['ghost', 'tasks', 'tasks', 'chats'], ['tasks', 'chats', 'projects', 'files']],
    ['items a new version added come after the stored ones, in their place', ['tasks'], ['tasks', 'chats', 'projects', 'files']],
    ['no stored order keeps the present one', [], ['chats', 'projects', 'tasks', 'files']],
  ])('%s', (_, order, expected) => {
    expect(orderIds(['chats', 'projects', 'tasks', 'files'], order)).toEqual(expected);
  });

  it('yields every present item exactly once whatever was stored', () => {
    const out = orderIds(SKELETON, ['inbox', 'removed-in-new-version', 'chats', 'inbox']);
    expect([...out].sort()).toEqual([...SKELETON].sort());
    expect(out.slice(0, 2)).toEqual(['inbox', 'chats']);
  });

  it('reads anything but an object of lists as empty', () => {
    for (const raw of ['nope', '[1,2]', 'null', '{"order":"x","hidden":[1,"a"]}', undefined]) {
      expect(readPrefs(raw)).toEqual({ order: [], hidden: raw?.includes('hidden') ? ['a'] : [], revealed: [] });
    }
  });
});

describe('Navigator visibility', () => {
  const empty = { order: [], hidden: [], revealed: [] };
  const noAgents = () => false;
  const withAgents = (id) => id === 'agents';
  it('hides Agents and Agent Inbox until there is an agent; Agent Inbox stays hidden even then', () => {
    expect([isVisible('agents', empty, noAgents), isVisible('inbox', empty, noAgents), isVisible('tasks', empty, noAgents)]).toEqual([false, false, true]);
    expect([isVisible('agents', empty, withAgents), isVisible('inbox', empty, withAgents)]).toEqual([true, false]);
  });

  it.each([
    ['turning Agent Inbox on stores it as revealed', [{ id: 'inbox', shown: true }], noAgents, { order: ['inbox'], hidden: [], revealed: ['inbox'] }],
    ['turning Agents off while agents exist stores it as hidden', [{ id: 'agents', shown: false }], withAgents, { order: ['agents'], hidden: ['agents'], revealed: [] }],
    ['turning Agents off while none exist stores nothing for it', [{ id: 'agents', shown: false }], noAgents, { order: ['agents'], hidden: [], revealed: [] }],
    ['a plain item turned off is hidden', [{ id: 'tasks', shown: false }, { id: 'chats', shown: true }], noAgents, { order: ['tasks', 'chats'], hidden: ['tasks'], revealed: [] }],
  ])('%s', (_, rows, available, prefs) => {
    expect(prefsFromDialog(rows, available)).toEqual(prefs);
  });
});

describe('sidebar sizes', () => {
  it.each([['100', 180], ['900', 460], ['300', 300], ['abc', null], ['', null], [null, null], ['250.5', null]])('a stored width of %s gives %s', (raw, width) => {
    expect(readWidth(raw)).toBe(width);
  });

  it('keeps the Navigator between 120 px and the sidebar less 240 px', () => {
    expect([clampNavHeight(90, 700), clampNavHeight(500, 700), clampNavHeight(300, 700), clampNavHeight(300, 200)]).toEqual([120, 460, 300, 120]);
  });

  it('places the tab at the stored top or 70 % of the body, inside its margins', () => {
    expect([tabTop(null, 600, 40), tabTop('100', 600, 40), tabTop('5', 600, 40), tabTop('900', 600, 40), tabTop('x', 30, 40)]).toEqual([420, 100, 8, 552, 8]);
  });

  it('puts the picker beside the tab, flipped up when it would leave the window', () => {
    expect(pickerPosition({ top: 100, bottom: 140, right: 22 }, 300, 700)).toEqual({ left: 30, top: 100 });
    expect(pickerPosition({ top: 600, bottom: 640, right: 22 }, 300, 700)).toEqual({ left: 30, top: 340 });
    expect(pickerPosition({ top: 10, bottom: 50, right: 22 }, 900, 700).top).toBe(8);
  });
});
