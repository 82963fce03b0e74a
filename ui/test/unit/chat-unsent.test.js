// A message the user sent is shown as sent, or failed with Retry: never
// gone. Each path drives the turn core and the page's own keeping of failed
// turns as the chat does, and ends with the list the chat would draw.
import { describe, expect, it } from 'vitest';
import { step } from '../../app/chat/turn-core.js';
import { initialChatState } from '../../app/chat/store.js';
import { mergeRefreshedMessages } from '../../app/chat/conversation.js';
import { createUnsentBook, messagesWithUnsent, parseUnsent, MAX_CONVERSATIONS, MAX_PER_CONVERSATION, withEntry, NEW_CHAT } from '../../app/chat/unsent.js';

const NOW = '2026-03-02T10:00:00.000Z';
const MESSAGE = 'Book the venue for Friday';

// The page: the chat's state, the book over a storage that outlives a reload.
function page(storage = { text: null }, over = {}) {
  const book = createUnsentBook({ read: () => storage.text, write: (t) => { storage.text = t; }, remove: () => { storage.text = null; } });
  let state = { ...initialChatState(), myClientId: 'client-1', model: '', ...over };
  const p = {
    storage, book,
    get state() { return state; },
    set(patch) { state = { ...state, ...patch }; return p; },
    // One event through the core; its 'unsent' effects reach the book as turn.js has them.
    dispatch(event) {
      const before = state;
      const out = step(state, event);
      state = out.state;
      for (const e of out.effects) if (e.type === 'unsent') book.add(e.convId, e.entry);
      if (!before.conversationId && state.conversationId && state.messages.some((m) => m.unsentKey)) book.moveNewChatTo(state.conversationId);
      return p;
    },
    send: (text = MESSAGE, reqId = 'r1') => p.dispatch({ type: 'send', text, mentions: [], reqId, placeholderReqId: `p-${reqId}`, nowIso: NOW }),
    event: (event, data, reqId = 'r1') => p.dispatch({ type: 'stream', payload: { request_id: reqId, event, data }, nowIso: NOW, nowMs: 1 }),
    // The conversation shown anew from the service (resume, a forced reload).
    reopen: (id, remote) => p.set({ conversationId: id, messages: messagesWithUnsent(id, remote, book) }),
    refresh: (remote) => p.set({ messages: messagesWithUnsent(state.conversationId, mergeRefreshedMessages(state.messages, remote), book) }),
    newChat: () => p.set({ conversationId: null, messages: messagesWithUnsent(null, [], book), sending: false, foregroundReqId: null }),
  };
  return p;
}

const earlier = [
  { id: 'm1', role: 'user', content: 'What is on the agenda?', created_at: '2026-03-02T09:00:00Z' },
  { id: 'm2', role: 'assistant', content: 'Budget first.', created_at: '2026-03-02T09:00:01Z' },
];
const guest = { id: 'm3', role: 'user', content: 'Can you add travel costs?', author_name: 'Sam', created_at: '2026-03-02T10:01:00Z' };
const guestReply = { id: 'm4', role: 'assistant', content: 'Added.', created_at: '2026-03-02T10:01:02Z' };
const later = { id: 'm5', role: 'user', content: 'And the catering?', author_name: 'Sam', created_at: '2026-03-02T10:02:00Z' };

// What the chat draws: 'text' for a message, 'failed: text' for a failed reply.
const drawn = (messages) => messages.map((m) => (m.failed ? `failed: ${m.content}` : m.content));
const keptFailed = (messages) => {
  const i = messages.findIndex((m) => m.role === 'user' && m.content === MESSAGE);
  return i >= 0 && messages[i + 1]?.failed === true && messages.filter((m) => m.content === MESSAGE).length === 1;
};

const inConversation = () => page(undefined, { conversationId: 'c1', messages: earlier.slice() });

describe('every failure path keeps the user\'s message', () => {
  it.each([
    ['an "error" event, then the conversation reopened', () => inConversation().send().event('error', { error: 'HTTP 500' }).reopen('c1', earlier)],
    ['the stream command rejecting (500), then reopened', () => inConversation().send().dispatch({ type: 'rejected', reqId: 'r1', error: 'API error: HTTP 500' }).reopen('c1', earlier)],
    ['the stream ending without an answer, then reopened', () => inConversation().send().dispatch({ type: 'resolved', reqId: 'r1' }).reopen('c1', earlier)],
    ['the conversation that cannot be loaded any more', () => inConversation().send().event('error', {}).reopen('c1', [])],
    ['a cut after "start" in a new chat, then the conversation it became reopened', () => page().send().event('start', { turnId: 't', conversationId: 'c9' })
      .dispatch({ type: 'rejected', reqId: 'r1', error: 'stream cut' }).newChat().reopen('c9', [])],
    ['a new chat failing before it had a conversation, then New chat', () => page().send().event('error', { error: 'HTTP 503' }).newChat()],
    ['another participant\'s turn after it, then the conversation fetched again after a stream cut', () => {
      const p = inConversation().send().event('error', { error: 'HTTP 500' });
      p.set({ messages: [...p.state.messages, guest, guestReply] }); // arrived live
      return p.refresh([...earlier, guest, guestReply, later]);
    }],
    ['the page loaded again (signing in again), then the conversation reopened', () => {
      const before = inConversation().send().event('error', { error: 'HTTP 401' });
      return page(before.storage).reopen('c1', earlier);
    }],
    ['a turn taken away by New chat that then fails, its conversation reopened', () => inConversation().send().dispatch({ type: 'demote' })
      .newChat().event('error', { error: 'HTTP 500' }).reopen('c1', earlier)],
    ['a failure, Retry, and a second failure', () => {
      const p = inConversation().send().event('error', { error: 'HTTP 500' });
      p.book.forget([p.state.messages.at(-1).unsentKey]); // Retry sends it again
      p.set({ messages: earlier.slice() });
      return p.send(MESSAGE, 'r2').event('error', { error: 'HTTP 500' }, 'r2').reopen('c1', earlier);
    }],
  ])('%s', (_, path) => {
    const p = path();
    expect(keptFailed(p.state.messages), JSON.stringify(drawn(p.state.messages))).toBe(true);
    expect(drawn(p.state.messages).at(-2)).toBe(MESSAGE);
  });

  it('the refreshed list keeps the service\'s order and puts the failed turn at its end, once', () => {
    const p = inConversation().send().event('error', { error: 'HTTP 500' });
    p.set({ messages: [...p.state.messages, guest, guestReply] });
    p.refresh([...earlier, guest, guestReply, later]);
    expect(drawn(p.state.messages)).toEqual([...drawn(earlier), guest.content, guestReply.content, later.content, MESSAGE, 'failed: Something went wrong. HTTP 500']);
  });

  it('a message the service stored after all shows once, as sent, and is forgotten', () => {
    const p = inConversation().send().event('error', { error: 'HTTP 502' });
    const stored = [...earlier, { id: 'm9', role: 'user', content: MESSAGE }, { id: 'm10', role: 'assistant', content: 'Booked.' }];
    p.reopen('c1', stored);
    expect(drawn(p.state.messages)).toEqual([...drawn(earlier), MESSAGE, 'Booked.']);
    expect(p.book.entries('c1')).toEqual([]);
    // The same text sent before the failure is not mistaken for it.
    const q = page(undefined, { conversationId: 'c1', messages: stored.slice() }).send().event('error', {});
    expect(keptFailed(q.reopen('c1', stored).state.messages.slice(stored.length))).toBe(true);
  });

  it('a turn that succeeds keeps nothing', () => {
    const p = inConversation().send().event('start', { conversationId: 'c1' }).event('delta', { text: 'Booked.' }).event('done', {})
      .dispatch({ type: 'resolved', reqId: 'r1' });
    expect(p.storage.text).toBe(null);
  });
});

describe('what the page keeps of failed turns is bounded', () => {
  it('keeps the newest conversations and the newest turns of each, and reads back only what it wrote', () => {
    let map = {};
    for (let c = 0; c < MAX_CONVERSATIONS + 5; c++) map = withEntry(map, `c${c}`, { key: `k${c}`, content: 'x' });
    for (let i = 0; i < MAX_PER_CONVERSATION + 3; i++) map = withEntry(map, NEW_CHAT, { key: `n${i}`, content: `m${i}` });
    expect(Object.keys(map)).toHaveLength(MAX_CONVERSATIONS);
    expect(map.c0).toBeUndefined();
    expect(map[NEW_CHAT].map((e) => e.content)).toEqual(Array.from({ length: MAX_PER_CONVERSATION }, (_, i) => `m${i + 3}`));
    expect(parseUnsent(JSON.stringify(map))).toEqual(map);
    for (const text of ['not json', '[]', '{"c1": "x"}', '{"c1": [{"key": 1}]}', 'null']) expect(parseUnsent(text)).toEqual({});
  });
});
