import { describe, expect, it } from 'vitest';
import { step, retryPlan } from '../../app/chat/turn-core.js';
import { initialChatState } from '../../app/chat/store.js';
import { capReasoning, appendWorkLabel, workSummary, elapsedText, lastWorkLabel } from '../../app/chat/reply-rules.js';

const NOW = '2026-03-02T10:00:00.000Z';
const base = (over = {}) => ({ ...initialChatState(), myClientId: 'client-1', model: '', ...over });
const ev = (event, data, reqId = 'r1') => ({ type: 'stream', payload: { request_id: reqId, event, data }, nowIso: NOW, nowMs: 1000 });
const types = (effects) => effects.map((e) => (e.type === 'history' ? `history:${e.mode}` : e.type === 'patch' ? `patch:${e.part}` : e.type));

// Runs events in order and returns the final state and every effect.
function run(state, events) {
  let s = state;
  const all = [];
  for (const e of events) {
    const out = step(s, e);
    s = out.state;
    all.push(out.effects);
  }
  return { state: s, effects: all };
}

const send = (text = 'hi', reqId = 'r1', extra = {}) => ({ type: 'send', text, mentions: [], reqId, placeholderReqId: `p-${reqId}`, nowIso: NOW, ...extra });
const last = (s) => s.messages[s.messages.length - 1];

describe('send', () => {
  it('appends the turn, opens the stream with the body in its key order and keeps a record', () => {
    const s0 = base({ conversationId: 'c1', model: 'openai/gpt', pendingAttachments: [{ uid: 'a', fileId: 'f1', name: 'x.png', uploading: false }] });
    const { state, effects } = step(s0, send('  hello  ', 'r1', { mentions: [{ type: 'task', id: 't1', label: 'T' }] }));
    expect(state.messages).toEqual([
      { role: 'user', content: 'hello', mentions: [{ type: 'task', id: 't1', label: 'T' }], attachments: [{ fileId: 'f1', url: undefined, name: 'x.png', mimeType: undefined, size: undefined, fileSizeFormatted: undefined, extension: undefined }] },
      { role: 'assistant', content: '', reasoning: '', streaming: true },
    ]);
    expect(state.sending).toBe(true);
    expect(state.foregroundReqId).toBe('r1');
    expect(state.pendingAttachments).toEqual([]);
    expect(state.streams.get('r1')).toMatchObject({ convId: 'c1' });
    const stream = effects.find((e) => e.type === 'stream');
    expect(Object.keys(stream.body)).toEqual(['message', 'surface', 'senderClientId', 'mentions', 'attachments', 'conversationId', 'model']);
    expect(stream.body).toMatchObject({ message: 'hello', surface: 'desktop', senderClientId: 'client-1', attachments: [{ fileId: 'f1' }] });
    expect(types(effects)).toEqual(['clearComposer', 'render', 'track', 'stream']);
    expect(effects.find((e) => e.type === 'track')).toEqual({ type: 'track', name: 'message_sent', props: { surface: 'desktop', length: 5 } });
  });

  it.each([
    ['an empty text without attachments', base(), '   ', []],
    ['8,193 characters', base(), 'x'.repeat(8193), ['toast']],
    ['an upload still running', base({ pendingAttachments: [{ uid: 'a', uploading: true }] }), 'hi', ['toast']],
  ])('refuses %s', (_, s0, text, expected) => {
    const { state, effects } = step(s0, send(text));
    expect(state).toBe(s0);
    expect(types(effects)).toEqual(expected);
  });

  it('sends exactly 8,192 characters and an attachment without text', () => {
    expect(step(base(), send('x'.repeat(8192))).state.sending).toBe(true);
    const s = step(base({ pendingAttachments: [{ uid: 'a', fileId: 'f', uploading: false }] }), send('')).state;
    expect(s.sending).toBe(true);
  });

  it('keeps only optional keys that have a value', () => {
    const body = step(base(), send('hi')).effects.find((e) => e.type === 'stream').body;
    expect(body).toEqual({ message: 'hi', surface: 'desktop', senderClientId: 'client-1' });
  });

  it('puts a placeholder at the top of a loaded history for a new chat, and start replaces it without a duplicate', () => {
    const s0 = base({ historyLoaded: true, conversations: [{ id: 'c9', title: 'Old' }, { id: 'c1', title: 'Already' }] });
    const sent = step(s0, send());
    expect(sent.state.conversations[0]).toEqual({ id: 'pending-p-r1', title: 'New chat', updated_at: NOW });
    expect(sent.state.streamingConvIds.has('pending-p-r1')).toBe(true);
    expect(types(sent.effects)).toContain('history:redraw');
    const started = step(sent.state, ev('start', { turnId: 't1', conversationId: 'c1' }));
    expect(started.state.conversations.map((c) => c.id)).toEqual(['c9', 'c1']);
    expect(started.state.streamingConvIds.has('pending-p-r1')).toBe(false);
    expect(started.state.streamingConvIds.has('c1')).toBe(true);
    expect(started.state.conversationId).toBe('c1');
    expect(started.state.streams.get('r1')).toMatchObject({ convId: 'c1', turnId: 't1', tempId: undefined });
  });

  it('makes no placeholder while a history search is active', () => {
    const s = step(base({ historyLoaded: true, historyResults: [] }), send()).state;
    expect(s.conversations).toEqual([]);
  });
});

describe('the turn as a table of (state, events) -> outcome', () => {
  const sent = () => step(base({ conversationId: 'c1' }), send()).state;
  const cases = [
    ['deltas grow the reply: the first redraws, later ones patch in place',
      [ev('delta', { text: '**He' }), ev('delta', { text: 'llo**' })],
      { content: '**Hello**', streaming: true, sending: true, lastEffects: ['patch:content'], firstEffects: ['render'] }],
    ['null or missing data never appends "undefined"',
      [ev('delta', null), ev('delta', { text: 7 }), ev('delta', 'text'), ev('delta', { text: 'ok' })],
      { content: 'ok' }],
    ['done ends the reply and clears sending; the request stays the foreground until the command settles',
      [ev('delta', { text: 'A' }), ev('done', { conversationId: 'c1', model: 'm/x', costMicros: 0 })],
      { content: 'A', streaming: false, sending: false, foreground: 'r1', cost: 0, model: 'm/x', lastEffects: ['cancelPatches', 'render', 'history:redraw', 'track'] }],
    ['done with a reply and no delta shows that reply',
      [ev('done', { reply: 'Final' })], { content: 'Final', streaming: false, replaced: true }],
    ['done with the streamed text as its reply keeps the drawn reply',
      [ev('delta', { text: 'Same' }), ev('done', { reply: 'Same' })], { content: 'Same', streaming: false, replaced: undefined }],
    ['late suggestions after done still reach the reply',
      [ev('delta', { text: 'A' }), ev('done', {}), ev('suggestions', { suggestions: ['More?'] })],
      { suggestions: ['More?'], lastEffects: ['render'] }],
    ['the command resolving without done and without content reads "No response received."',
      [{ type: 'resolved', reqId: 'r1' }],
      { content: 'No response received.', failed: true, sending: false, foreground: null, record: false }],
    ['the command resolving without done keeps partial content',
      [ev('delta', { text: 'part' }), { type: 'resolved', reqId: 'r1' }], { content: 'part', streaming: false, failed: undefined }],
    ['an error event fails the reply with the service text',
      [ev('delta', { text: 'x' }), ev('error', { error: 'quota', retryable: false })],
      { content: 'Something went wrong. quota', failed: true, sending: false, foreground: null, record: false }],
    ['an error event without text',
      [ev('error', null)], { content: 'Something went wrong. ', failed: true }],
    ['the command rejecting fails the reply with the rejection text',
      [{ type: 'rejected', reqId: 'r1', error: 'not_authenticated' }],
      { content: 'Something went wrong. not_authenticated', failed: true, sending: false }],
    ['stop without content removes the empty reply and cancels the stream',
      [{ type: 'stop' }],
      { count: 1, sending: false, foreground: null, record: false, lastEffects: ['cancel', 'cancelPatches', 'track', 'render', 'history:reload'] }],
    ['stop with partial content keeps it, and a later delta of that stream is ignored',
      [ev('delta', { text: 'partial' }), { type: 'stop' }, ev('delta', { text: ' more' })],
      { content: 'partial', streaming: false, count: 2, lastEffects: [] }],
    ['a tool line, then a delta redraws the whole list to drop it',
      [ev('delta', { text: 'a' }), ev('tool', { phase: 'start', label: 'search' }), ev('delta', { text: 'b' })],
      { content: 'ab', working: null, lastEffects: ['render'] }],
    ['reasoning: first redraws, then patches',
      [ev('reasoning', { text: 'th' }), ev('reasoning', { text: 'ink' })],
      { reasoning: 'think', lastEffects: ['patch:reasoning'] }],
    ['retract empties the content and redraws',
      [ev('delta', { text: 'oops' }), ev('retract')], { content: '', lastEffects: ['cancelPatches', 'render'] }],
    ['an unknown event is ignored', [ev('fancy_new_card', { a: 1 })], { content: '', lastEffects: [] }],
    ['a payload of another request is ignored', [ev('delta', { text: 'x' }, 'other')], { content: '' }],
    ['notice toasts from any stream', [ev('notice', { text: 'Heads up' })], { lastEffects: ['toast'] }],
  ];
  it.each(cases)('%s', (_, events, expected) => {
    const { state, effects } = run(sent(), events);
    const reply = last(state);
    if ('content' in expected) expect(reply.content).toBe(expected.content);
    if ('streaming' in expected) expect(reply.streaming).toBe(expected.streaming);
    if ('failed' in expected) expect(reply.failed).toBe(expected.failed);
    if ('working' in expected) expect(reply.working).toBe(expected.working);
    if ('replaced' in expected) expect(reply._replaced).toBe(expected.replaced);
    if ('reasoning' in expected) expect(reply.reasoning).toBe(expected.reasoning);
    if ('suggestions' in expected) expect(reply.suggestions).toEqual(expected.suggestions);
    if ('cost' in expected) expect(reply.cost_micros).toBe(expected.cost);
    if ('model' in expected) expect(reply.model).toBe(expected.model);
    if ('sending' in expected) expect(state.sending).toBe(expected.sending);
    if ('foreground' in expected) expect(state.foregroundReqId).toBe(expected.foreground);
    if ('record' in expected) expect(state.streams.has('r1')).toBe(expected.record);
    if ('count' in expected) expect(state.messages.length).toBe(expected.count);
    if ('firstEffects' in expected) expect(types(effects[0])).toEqual(expected.firstEffects);
    if ('lastEffects' in expected) expect(types(effects[effects.length - 1])).toEqual(expected.lastEffects);
  });
});

describe('several turns at once', () => {
  it('sending while a reply streams cancels it first: an empty reply disappears, a partial one stays', () => {
    for (const [partial, expectedRoles] of [[null, ['user', 'user', 'assistant']], ['half', ['user', 'assistant', 'user', 'assistant']]]) {
      let s = step(base({ conversationId: 'c1' }), send('one', 'r1')).state;
      if (partial) s = step(s, ev('delta', { text: partial })).state;
      const out = step(s, send('two', 'r2'));
      expect(types(out.effects)).toEqual(['cancel', 'cancelPatches', 'clearComposer', 'render', 'track', 'stream']);
      expect(out.effects[0].reqId).toBe('r1');
      expect(out.state.messages.map((m) => m.role)).toEqual(expectedRoles);
      expect(out.state.streams.has('r1')).toBe(false);
      expect(out.state.foregroundReqId).toBe('r2');
    }
  });

  it('a message sent in the open window after done is never wiped by the first turn settling', () => {
    let s = step(base({ conversationId: 'c1' }), send('one', 'r1')).state;
    s = run(s, [ev('delta', { text: 'A' }), ev('done', { conversationId: 'c1' })]).state;
    s = step(s, send('two', 'r2')).state;
    expect(types(step(s, send('x', 'r3')).effects)).toContain('cancel'); // r2 is in flight
    const settled = step(s, { type: 'resolved', reqId: 'r1' });
    expect(types(settled.effects)).toEqual([]); // no reload of c1
    expect(settled.state.foregroundReqId).toBe('r2');
    expect(last(settled.state)).toMatchObject({ role: 'assistant', streaming: true });
    // r2's stream still fills the reply.
    const after = step(settled.state, ev('delta', { text: 'B' }, 'r2'));
    expect(last(after.state).content).toBe('B');
  });

  it('New chat demotes a running turn: its events no longer touch the list and its end marks the conversation unread', () => {
    let s = step(base({ conversationId: 'c1' }), send('one', 'r1')).state;
    s = step(s, ev('start', { turnId: 't1', conversationId: 'c1' })).state;
    const demoted = step(s, { type: 'demote' });
    expect(demoted.effects).toEqual([{ type: 'background', turnId: 't1' }, { type: 'cancelPatches' }, { type: 'sendButton' }]);
    s = { ...demoted.state, conversationId: null, messages: [] };
    expect(s.sending).toBe(false);
    s = step(s, ev('delta', { text: 'ignored' })).state;
    expect(s.messages).toEqual([]);
    const done = step(s, ev('done', { conversationId: 'c1' }));
    expect(done.state.streams.has('r1')).toBe(false);
    expect(done.state.unreadConvIds.has('c1')).toBe(true);
    expect(types(done.effects)).toEqual(['cancelPatches', 'history:iconsOrRedraw', 'track']);
    // The command settling afterwards finds no record and does nothing more.
    expect(step(done.state, { type: 'resolved', reqId: 'r1' }).effects).toEqual([]);
  });

  it('a demoted turn of the conversation shown again reloads it when it ends', () => {
    let s = step(base({ conversationId: 'c1' }), send('one', 'r1')).state;
    s = step(s, ev('start', { turnId: 't1', conversationId: 'c1' })).state;
    s = step(s, { type: 'demote' }).state; // resume of c1 itself, forced
    const out = step(s, { type: 'resolved', reqId: 'r1' });
    expect(out.effects).toEqual([{ type: 'resume', id: 'c1' }]);
  });

  it('a demoted turn that fails is not dropped silently', () => {
    let s = step(base({ conversationId: 'c1' }), send('one', 'r1')).state;
    s = step(s, ev('start', { turnId: 't1', conversationId: 'c1' })).state;
    s = { ...step(s, { type: 'demote' }).state, conversationId: 'c2', messages: [] };
    const out = step(s, ev('error', { error: 'boom' }));
    expect(out.state.unreadConvIds.has('c1')).toBe(true);
    expect(types(out.effects)).toEqual(['cancelPatches', 'unsent', 'history:icons', 'history:iconsOrRedraw']);
  });

  it('hands a turn to the background before its turn id is known when start arrives', () => {
    let s = step(base(), send('one', 'r1')).state;
    const left = step(s, { type: 'background' });
    expect(left.effects).toEqual([]);
    expect(left.state.streams.get('r1').pendingBackground).toBe(true);
    expect(left.state.foregroundReqId).toBe('r1'); // leaving the panel keeps it the foreground
    const started = step(left.state, ev('start', { turnId: 't9', conversationId: 'c5' }));
    expect(started.effects[0]).toEqual({ type: 'background', turnId: 't9' });
    expect(started.state.streams.get('r1').pendingBackground).toBe(false);
    // After start the hand-off posts at once.
    expect(step(started.state, { type: 'background' }).effects).toEqual([{ type: 'background', turnId: 't9' }]);
  });
});

describe('reply fields', () => {
  const sent = () => step(base(), send()).state;

  it('caps the reasoning: past 32,000 characters it keeps "…" and the last 16,000', () => {
    expect(capReasoning('a'.repeat(32000))).toHaveLength(32000);
    const capped = capReasoning(`${'a'.repeat(20000)}${'b'.repeat(12001)}`);
    expect(capped).toBe(`…${'a'.repeat(3999)}${'b'.repeat(12001)}`);
    const s = run(sent(), [ev('reasoning', { text: 'x'.repeat(31990) }), ev('reasoning', { text: 'y'.repeat(20) })]).state;
    expect(last(s).reasoning).toBe(`…${'x'.repeat(15980)}${'y'.repeat(20)}`);
  });

  it('work log: no repeat of the last label, the 301st distinct label drops the first, the panel label sets the summary', () => {
    let work = [];
    for (let i = 0; i < 301; i++) work = appendWorkLabel(work, `step ${i}`);
    expect(work).toHaveLength(300);
    expect(work[0]).toBe('step 1');
    expect(appendWorkLabel(['a'], 'a')).toEqual(['a']);
    const s = run(sent(), [ev('work', { label: 'Read' }), ev('work', { label: '  ' }), ev('work', { label: 'Read' }), ev('work', { label: 'Write', panelLabel: ' Build ' })]);
    expect(last(s.state)).toMatchObject({ work: ['Read', 'Write'], workStart: 1000, workLabel: 'Build' });
    expect(types(s.effects[0])).toEqual(['render']);
    expect(types(s.effects[2])).toEqual(['patch:work']);
    expect(types(s.effects[3])).toEqual(['render']); // a panel label redraws
  });

  it.each([
    [{ work: ['a'], workLabel: '' }, true, { label: 'Building…', last: '' }],
    [{ work: ['a'] }, false, { label: 'Work', last: '' }],
    [{ work: ['💭  thinking about it  '], workLabel: 'Research' }, false, { label: 'Research', last: 'thinking about it' }],
    [{ work: ['Research'], workLabel: 'Research' }, false, { label: 'Research', last: '' }],
    [{ work: ['x'.repeat(100)], workLabel: 'R', workOpen: true }, false, { label: 'R', last: '' }],
  ])('work summary of %j (live %s)', (msg, live, expected) => {
    expect(workSummary(msg, live)).toEqual(expected);
  });

  it('cuts the last label to 80 characters and formats timers', () => {
    expect(lastWorkLabel(['é'.repeat(100)])).toHaveLength(80);
    expect(elapsedText(0, 65_000)).toBe('1:05');
    expect(elapsedText(5000, 0)).toBe('0:00');
  });

  it('keeps at most 30 browser frames; task and page cards do not repeat an id', () => {
    const frames = Array.from({ length: 31 }, (_, i) => ev('desktop_frame', { shotUrl: `s${i}`, caption: i === 0 ? undefined : `c${i}` }));
    const s = run(sent(), [...frames, ev('task_created', { id: 't1' }), ev('task_created', { id: 't1', title: 'again' }), ev('page_created', { id: 'p1', title: 'P' })]).state;
    expect(last(s).desktopFrames).toHaveLength(30);
    expect(last(s).desktopCaptions[0]).toBe('');
    expect(last(s).tasksCreated).toEqual([{ id: 't1', title: '' }]);
    expect(last(s).pagesCreated).toEqual([{ id: 'p1', title: 'P', slug: '', url: '' }]);
  });

  it('fills the card fields from their events', () => {
    const s = run(sent(), [
      ev('clarify', { plan: 'P' }),
      ev('browser_takeover', { reason: 'login' }),
      ev('mcp_tool_choice', { choices: [] }),
      ev('task_proposal', { tasks: [{ title: 'A' }], projectId: 'pr' }),
      ev('github_setup', { mode: 'install' }),
      ev('runbook_proposal', {}),
      ev('ad', { title: 'no impression url' }),
    ]).state;
    expect(last(s)).toMatchObject({
      clarify: { plan: 'P', questions: [] },
      browserTakeover: { reason: 'login', shotUrl: null, label: null, note: null },
      taskProposal: { tasks: [{ title: 'A', description: undefined, priority: null }], projectId: 'pr', pageId: null, pageTitle: '', pageUrl: '', committed: false, committedCount: 0 },
      githubSetup: { mode: 'install', url: '' },
    });
    expect(last(s).mcpToolChoice).toBeUndefined();
    expect(last(s).runbookProposal).toBeUndefined();
    expect(last(s).ad).toBeUndefined();
  });

  it('title renames the history entry of the conversation', () => {
    let s = step(base({ conversationId: 'c1', conversations: [{ id: 'c1', title: 'New chat' }] }), send()).state;
    const out = step(s, ev('title', { title: 'Trip plan' }));
    expect(out.state.conversations[0].title).toBe('Trip plan');
    expect(types(out.effects)).toEqual(['history:redraw']);
  });
});

describe('retry', () => {
  it.each([
    ['the last failed reply with its user message', [{ role: 'user', content: 'a' }, { role: 'assistant', content: 'ok' }, { role: 'user', content: 'b', mentions: [{ id: 'm' }] }, { role: 'assistant', failed: true }],
      { messages: [{ role: 'user', content: 'a' }, { role: 'assistant', content: 'ok' }], text: 'b', mentions: [{ id: 'm' }], key: null }],
    ['nothing failed', [{ role: 'user', content: 'a' }, { role: 'assistant', content: 'ok' }], null],
    ['a failed reply with no user message before it', [{ role: 'assistant', failed: true }], null],
  ])('%s', (_, messages, expected) => {
    expect(retryPlan(messages)).toEqual(expected);
  });
});
