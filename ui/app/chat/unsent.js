// Messages the user sent that the service may not have: a turn that failed
// (an error, a rejected stream command, no answer at all). Whatever list of
// messages the chat draws next (the conversation fetched again, reopened
// from the history, a new chat, the page loaded again), such a message is
// drawn at its end with its failed reply and Retry until it is retried or
// the service's own copy of it turns up. Kept per conversation (a new chat
// without a conversation id under NEW_CHAT) in local storage, bounded, and
// forgotten at sign-out.
import { readSetting, removeSetting, writeSetting } from '../core/storage.js';

export const UNSENT_KEY = 'cv_qc_unsent';
export const NEW_CHAT = '';
export const MAX_CONVERSATIONS = 30;
export const MAX_PER_CONVERSATION = 10;

const bucketOf = (convId) => (convId === null || convId === undefined ? NEW_CHAT : String(convId));

// One failed turn: {key (its request id), convId, content, mentions, error
// (the failed reply's text), afterId (the id of the last message the
// service had sent before it, or null)}.
function cleanEntry(e) {
  if (!e || typeof e !== 'object' || typeof e.key !== 'string' || typeof e.content !== 'string') return null;
  return {
    key: e.key,
    content: e.content,
    mentions: Array.isArray(e.mentions) ? e.mentions : [],
    error: typeof e.error === 'string' ? e.error : '',
    afterId: e.afterId === undefined ? null : e.afterId,
  };
}

// The stored map {bucket: [entry, ...]}, oldest bucket first; anything
// unreadable counts as empty.
export function parseUnsent(text) {
  let raw;
  try {
    raw = JSON.parse(text || '{}');
  } catch {
    return {};
  }
  const out = {};
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return out;
  for (const [bucket, list] of Object.entries(raw)) {
    if (!Array.isArray(list)) continue;
    const entries = list.map(cleanEntry).filter(Boolean).slice(-MAX_PER_CONVERSATION);
    if (entries.length) out[bucket] = entries;
  }
  return out;
}

// Adds an entry (a repeated key replaces the earlier one); the conversation
// moves to the newest end, and the oldest conversations and entries go
// past the bounds.
export function withEntry(map, convId, entry) {
  const clean = cleanEntry(entry);
  if (!clean) return map;
  const bucket = bucketOf(convId);
  const next = { ...map };
  const list = (next[bucket] || []).filter((e) => e.key !== clean.key);
  delete next[bucket];
  next[bucket] = [...list, clean].slice(-MAX_PER_CONVERSATION);
  const buckets = Object.keys(next);
  for (const old of buckets.slice(0, Math.max(0, buckets.length - MAX_CONVERSATIONS))) delete next[old];
  return next;
}

export function withoutKeys(map, keys) {
  const drop = new Set(keys);
  if (!drop.size) return map;
  const next = {};
  for (const [bucket, list] of Object.entries(map)) {
    const kept = list.filter((e) => !drop.has(e.key));
    if (kept.length) next[bucket] = kept;
  }
  return next;
}

// A new chat's failed turns belong to the conversation it became.
export function movedToConversation(map, convId) {
  const from = map[NEW_CHAT];
  if (!from || !convId) return map;
  const next = { ...map };
  delete next[NEW_CHAT];
  let out = next;
  for (const e of from) out = withEntry(out, convId, e);
  return out;
}

const sameText = (a, b) => String(a ?? '').trim() === String(b ?? '').trim();

// The messages to draw: `messages` without any earlier drawing of the
// unsent turns, then each unsent turn (the user's message and its failed
// reply with Retry) that the service's messages do not hold. `sent` lists
// the keys of those the service does hold (its user message of the same
// text after the one the page had seen last): they are forgotten.
export function withUnsentTurns(messages, entries) {
  const list = Array.isArray(messages) ? messages : [];
  const own = new Set((entries || []).map((e) => e.key));
  const base = [];
  for (let i = 0; i < list.length; i++) {
    const m = list[i];
    if (m.unsentKey) {
      // Its failed reply goes with it.
      if (list[i + 1]?.role === 'assistant' && list[i + 1].failed) i += 1;
      if (own.has(m.unsentKey)) continue;
    }
    base.push(m);
  }
  const sent = [];
  const out = base.slice();
  const claimed = new Set();
  for (const e of entries || []) {
    const from = e.afterId ? base.findIndex((m) => m.id === e.afterId) + 1 : 0;
    const copy = base.findIndex((m, i) => i >= from && !claimed.has(i) && m.id && m.role === 'user' && sameText(m.content, e.content));
    if (copy >= 0) {
      claimed.add(copy);
      sent.push(e.key);
      continue;
    }
    out.push(
      { role: 'user', content: e.content, mentions: e.mentions, attachments: null, unsentKey: e.key },
      { role: 'assistant', content: e.error || 'Could not get a response.', failed: true },
    );
  }
  return { messages: out, sent };
}

// The page's copy of the map, written through to local storage.
export function createUnsentBook({ read = () => readSetting(UNSENT_KEY, '{}'), write = (t) => writeSetting(UNSENT_KEY, t), remove = () => removeSetting(UNSENT_KEY) } = {}) {
  let map = null;
  const current = () => {
    if (map === null) map = parseUnsent(read());
    return map;
  };
  const store = (next) => {
    if (next === map) return;
    map = next;
    if (Object.keys(map).length) write(JSON.stringify(map));
    else remove();
  };
  return {
    entries: (convId) => current()[bucketOf(convId)] || [],
    add: (convId, entry) => store(withEntry(current(), convId, entry)),
    forget: (keys) => store(withoutKeys(current(), keys)),
    moveNewChatTo: (convId) => store(movedToConversation(current(), convId)),
    clear: () => {
      map = {};
      remove();
    },
  };
}

export const unsentBook = createUnsentBook();

// The shown messages of `convId` with its unsent turns, forgetting those
// the service now holds.
export function messagesWithUnsent(convId, messages, book = unsentBook) {
  const { messages: out, sent } = withUnsentTurns(messages, book.entries(convId));
  if (sent.length) book.forget(sent);
  return out;
}
