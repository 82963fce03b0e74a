import { describe, expect, it } from 'vitest';
import { installBridge, flush } from './bridge-double.js';
import {
  actionForMode, canReorder, eventLines, filterChip, localPartOf, logsTotal, maskKey, messageLine, runbookOptions,
  starterPrompt, withoutRule,
} from '../../app/mailboxes/rules.js';

describe('the masked key', () => {
  const key = (n) => 'k'.repeat(0) + Array.from({ length: n }, (_, i) => String.fromCharCode(97 + (i % 26))).join('');
  it.each([
    [40, 'abcdefgh' + '•'.repeat(32)],
    [50, 'abcdefgh' + '•'.repeat(32)],
    [12, 'abcdef' + '•'.repeat(6)],
    [8, 'abcd' + '••••'],
    [3, 'a••'],
    [1, '•'],
  ])('a %i-character key reads %s, never whole', (n, masked) => {
    expect(maskKey(key(n))).toBe(masked);
    expect(maskKey(key(n))).not.toBe(key(n));
  });

  it('shows a dash for a missing key', () => {
    expect([maskKey(''), maskKey(null), maskKey(undefined), maskKey(42)]).toEqual(['—', '—', '—', '—']);
  });

  it('counts characters, not UTF-16 units', () => {
    expect(maskKey('🔑🔑🔑🔑')).toBe('🔑🔑••');
  });
});

describe('inbox texts and rules', () => {
  it('sends the local part trimmed and lower-cased', () => {
    expect([localPartOf('  Sales.Team '), localPartOf('   '), localPartOf(null)]).toEqual(['sales.team', '', '']);
  });

  it('counts messages and rules, zero included', () => {
    expect(messageLine({ message_count: 0 })).toBe('0 messages');
    expect(messageLine({ message_count: 1, created_at: '2026-03-02T10:00:00Z' })).toBe('1 message · created Mar 2, 2026');
    expect([
      filterChip({ filter_mode: 'all', filter_count: 0 }),
      filterChip({ filter_mode: 'only_matching', filter_count: 1 }),
      filterChip({ filter_mode: 'ignore_matching', filter_count: 0 }),
    ].map((c) => c.text)).toEqual(['All emails kept', 'Only matching · 1 rule', 'Ignoring some']);
  });

  it('adds rules with the mode\'s action and reorders only with two rules outside "all"', () => {
    expect(['only_matching', 'ignore_matching', 'all'].map(actionForMode)).toEqual(['allow', 'discard', 'allow']);
    const two = [{ id: 1 }, { id: 2 }];
    expect([canReorder('all', two), canReorder('only_matching', [{ id: 1 }]), canReorder('ignore_matching', two)]).toEqual([false, false, true]);
    expect(withoutRule([{ id: 'a', position: 0 }, { id: 'b', position: 1 }, { id: 'c', position: 2 }], 'a')).toEqual([{ id: 'b', position: 0 }, { id: 'c', position: 1 }]);
  });

  it('offers each runbook with its public id, none, and a new one', () => {
    expect(runbookOptions([{ id: 7, name: 'Triage', public_id: 'RB-7' }, { id: 8, name: 'Plain' }]).map((o) => o.label))
      .toEqual(['Don’t run a runbook', 'Triage (RB-7)', 'Plain', '+ Create a new runbook…']);
  });

  it('fills the starter prompt with the address, the service and the key', () => {
    const text = starterPrompt('bot@mail.x', 'http://127.0.0.1:5555/', 'KEY');
    expect(text.split('\n')).toEqual([
      "I've set up an email inbox for you at bot@mail.x. You can read messages from this inbox using the Corvane mailbox API.",
      '', 'To fetch all messages, make a GET request to:', '  http://127.0.0.1:5555/mailbox/messages', 'with the header:', '  X-API-Key: KEY',
      '', 'To read a specific message by ID, GET:', '  http://127.0.0.1:5555/mailbox/messages/{id}', 'with the same X-API-Key header.',
      '', "Please check the inbox now and tell me what messages are there. Then ask me what I'd like you to do with them.",
    ]);
  });

  it.each([
    [{ event_type: 'received', from_email: 'a@b', subject: 'Hi', detail: 'stored' }, 'a@b', 'Received', { text: 'stored', error: false }],
    [{ event_type: 'filtered', detail: 'rule 1' }, 'rule 1', 'Ignored', null],
    [{ event_type: 'error', error: 'boom' }, 'Error', 'Error', { text: 'boom', error: true }],
    [{ event_type: 'weird' }, 'weird', 'weird', null],
    [{}, 'Event', 'Event', null],
  ])('an activity row of %j', (event, first, label, note) => {
    const lines = eventLines(event);
    expect([lines.first, lines.kind.label, lines.note]).toEqual([first, label, note]);
  });

  it('offers "Load more" until every event is held: 25, 50, then 60', () => {
    let held = 0;
    const pages = [];
    while (held < 60) {
      held += Math.min(25, 60 - held);
      pages.push([held, held < logsTotal({ total: 60 }, held)]);
    }
    expect(pages).toEqual([[25, true], [50, true], [60, false]]);
    expect(logsTotal({}, 7)).toBe(7);
  });
});

describe('the panel load', () => {
  it('asks for the runbooks and the inboxes at once; a failed runbook list only turns the triggers off', async () => {
    let answerRunbooks;
    const runbooksHeld = new Promise((resolve) => { answerRunbooks = resolve; });
    const bridge = installBridge({
      runbooks_request: async () => {
        await runbooksHeld;
        return { status: 500, json: { error: 'down' } };
      },
      mailboxes_request: () => ({ status: 200, json: [{ id: 'm1', local_part: 'ops' }] }),
    });
    const { loadPanel } = await import('../../app/mailboxes/panel.js');
    const { mailboxStore } = await import('../../app/mailboxes/store.js');
    const loaded = loadPanel({ quiet: true });
    await flush();
    const asked = bridge.calls.map((c) => c.cmd);
    answerRunbooks();
    await loaded;
    expect(asked).toEqual(['runbooks_request', 'mailboxes_request']);
    expect(mailboxStore.get()).toMatchObject({ runbooks: [], runbooksEnabled: false, mailboxes: [{ id: 'm1', local_part: 'ops' }] });
  });
});
