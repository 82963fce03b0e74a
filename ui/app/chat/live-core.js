// The rules of a live shared conversation, apart from the page: when the
// live stream should run, which messages are the user's own, how a live
// event changes the shown messages, and the share settings' body, password
// and expiry texts. Nothing here touches the page, the clock or the bridge.

export const LIVE_FIRST_DELAY_MS = 1000;
export const LIVE_MAX_DELAY_MS = 30000;

const isText = (v) => typeof v === 'string' && v !== '';

// The live stream runs while a conversation is shown and it is shared
// publicly or kept in sync across surfaces.
export function liveConditionHolds(state) {
  const id = state.conversationId;
  if (!id || String(id).startsWith('pending-')) return false;
  return state.share?.is_public === true || state.crossSurfaceSync === true;
}

// The sender's client id decides when it is given; otherwise the sender's
// participant id, when both it and ours are known.
export function isOwnLiveEvent(data, myClientId, myParticipantId) {
  if (isText(data.senderClientId)) return data.senderClientId === myClientId;
  if (isText(data.senderParticipantId)) return isText(myParticipantId) && data.senderParticipantId === myParticipantId;
  return false;
}

const isLivePlaceholder = (m) => Boolean(m && m.role === 'assistant' && m._live && (m.pending || m.streaming));

// Where the live placeholder is, or -1. It is kept last (messages of the
// same turn go in before it), but a reply of the user's own may have been
// appended after it, so it is looked for over the whole list.
export function livePlaceholderIndex(messages) {
  for (let i = messages.length - 1; i >= 0; i--) if (isLivePlaceholder(messages[i])) return i;
  return -1;
}

export const withoutLivePlaceholders = (messages) => messages.filter((m) => !isLivePlaceholder(m));

const LIVE_PLACEHOLDER = Object.freeze({ role: 'assistant', content: '', pending: true, _live: true });

function messageRecord(m) {
  return {
    role: m.role,
    content: typeof m.content === 'string' ? m.content : '',
    id: m.id,
    mentions: Array.isArray(m.mentions) ? m.mentions : [],
    author_name: m.author_name,
    author_participant_id: m.author_participant_id,
    model: m.model ?? null,
    cost_micros: m.cost_micros,
    created_at: m.created_at,
  };
}

const unchanged = (messages) => ({ messages, redraw: false, missed: false });

// One live event's effect on the shown messages.
//   ctx: {inFlight (the user's own reply is being streamed), own (the event is the user's own)}
// Answers {messages, redraw, missed}: `missed` is set for another
// participant's message that arrived while the user's own reply was in
// flight; it is not drawn now, so the conversation is fetched once that
// reply has ended.
export function applyLiveMessageEvent(messages, event, data, { inFlight, own }) {
  if (own) return unchanged(messages);
  const at = livePlaceholderIndex(messages);
  switch (event) {
    case 'turn_start': {
      if (inFlight || at >= 0) return unchanged(messages);
      return { messages: [...messages, { ...LIVE_PLACEHOLDER }], redraw: true, missed: false };
    }
    case 'turn_done': {
      // The turn is over whatever came before: an empty placeholder goes,
      // wherever it ended up.
      if (at < 0 || messages[at].content) return unchanged(messages);
      return { messages: messages.filter((_, i) => i !== at), redraw: true, missed: false };
    }
    case 'message': {
      const m = data.message && typeof data.message === 'object' ? data.message : null;
      if (!m) return unchanged(messages);
      if (inFlight) return { messages, redraw: false, missed: true };
      if (m.id !== undefined && m.id !== null && messages.some((x) => x.id === m.id)) return unchanged(messages);
      const record = messageRecord(m);
      if (m.role === 'assistant' && at >= 0) {
        const { role, content, id, model, cost_micros: cost, created_at: createdAt } = record;
        const next = messages.slice();
        next[at] = { role, content, id, model, cost_micros: cost, created_at: createdAt };
        return { messages: next, redraw: true, missed: false };
      }
      // A message of the running turn (its question) goes in before the
      // placeholder, which stays last until the reply replaces it.
      if (at >= 0 && at === messages.length - 1) {
        return { messages: [...messages.slice(0, at), record, messages[at]], redraw: true, missed: false };
      }
      return { messages: [...messages, record], redraw: true, missed: false };
    }
    default:
      return unchanged(messages);
  }
}

// ---- share settings ----

export const SHARE_MODES = ['view', 'chat'];
export const GUEST_MODES = ['none', 'selected', 'all'];

const listOr = (v) => (Array.isArray(v) ? v : []);
const boolOr = (checked, stored) => (typeof checked === 'boolean' ? checked : stored !== false);

// The body sent with every create or update of the live link. `checks`
// holds the dialog's check boxes where they are drawn ({showModel,
// showPresence, lockAway}); `extras` the asked extras in their order.
export function shareSettingsBody(share, checks = {}, extras = {}) {
  const s = share || {};
  const body = {
    shareMode: s.share_mode || 'view',
    showModel: boolOr(checks.showModel, s.show_model),
    showPresence: boolOr(checks.showPresence, s.show_presence),
    guestAppsMode: s.guest_apps_mode || 'none',
    guestAppSlugs: listOr(s.guest_app_slugs),
    guestAssetsMode: s.guest_assets_mode || 'none',
    guestResources: listOr(s.guest_resources),
    idleTimeoutMinutes: typeof s.idle_timeout_minutes === 'number' ? s.idle_timeout_minutes : null,
    lockWhenOwnerAway: typeof checks.lockAway === 'boolean' ? checks.lockAway : s.lock_when_owner_away === true,
  };
  for (const key of ['password', 'clearPassword', 'expiresInMinutes', 'expiresAt', 'clearExpiry']) {
    if (extras[key] !== undefined) body[key] = extras[key];
  }
  return body;
}

// The share fields of an answer, without its link.
export function shareFieldsOf(json) {
  if (!json || typeof json !== 'object') return {};
  const { shareUrl, ok, ...fields } = json;
  return fields;
}

// ---- the generated password ----

export const PASSWORD_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789';
export const PASSWORD_LENGTH = 20;

// 20 characters of the alphabet, each from a 32-bit value of the web crypto
// generator; null without one (a share password is never made from the
// general-purpose generator, whose values can be predicted).
export function generateSharePassword(cryptoSource = globalThis.crypto) {
  if (!cryptoSource || typeof cryptoSource.getRandomValues !== 'function') return null;
  const values = new Uint32Array(PASSWORD_LENGTH);
  try {
    cryptoSource.getRandomValues(values);
  } catch {
    return null;
  }
  let out = '';
  for (const v of values) out += PASSWORD_ALPHABET[v % PASSWORD_ALPHABET.length];
  return out;
}

export const GENERATED_STATUS = 'Generated & copied — click "Set password" to apply';

// ---- expiry ----

const HALF_HOUR_MS = 30 * 60 * 1000;
export const EXPIRY_MIN_AHEAD_MS = HALF_HOUR_MS;

// The first half-hour mark at least an hour ahead: the custom expiry offered.
export function defaultCustomExpiry(nowMs) {
  const d = new Date(nowMs + 2 * HALF_HOUR_MS);
  const onMark = d.getSeconds() === 0 && d.getMilliseconds() === 0 && d.getMinutes() % 30 === 0;
  if (!onMark) {
    d.setSeconds(0, 0);
    d.setMinutes(d.getMinutes() < 30 ? 30 : 60);
  }
  return d;
}

const two = (n) => String(n).padStart(2, '0');

// A date in the local date-time field's form: "2026-03-02T10:30".
export function localDateTimeField(date) {
  const d = date instanceof Date ? date : new Date(date);
  return `${String(d.getFullYear()).padStart(4, '0')}-${two(d.getMonth() + 1)}-${two(d.getDate())}T${two(d.getHours())}:${two(d.getMinutes())}`;
}

// A valid expiry time of the share state, or null.
export function validExpiry(value) {
  if (!isText(value)) return null;
  const t = Date.parse(value);
  return Number.isFinite(t) ? new Date(t) : null;
}

// A chosen custom date: its ISO form when it lies ahead, else null.
export function customExpiryIso(fieldValue, nowMs) {
  if (!isText(fieldValue)) return null;
  const t = new Date(fieldValue).getTime();
  if (!Number.isFinite(t) || t <= nowMs) return null;
  return new Date(t).toISOString();
}

export const EXPIRY_ITEMS = [
  ['never', 'Never'], ['60', '1 hour from now'], ['1440', '24 hours from now'], ['10080', '7 days from now'], ['custom', 'Custom date & time…'],
];
export const IDLE_ITEMS = [['', 'Off'], ['15', '15 minutes'], ['60', '1 hour'], ['1440', '24 hours']];

export function idleLabel(minutes) {
  const item = IDLE_ITEMS.find(([v]) => v !== '' && Number(v) === minutes);
  if (item) return item[1];
  return typeof minutes === 'number' ? `${minutes} minutes` : 'Off';
}

// ---- the guest pickers ----

export const PICKER_MAX = 8;

// Connected apps not yet chosen whose name or slug holds the text.
export function appSuggestions(apps, chosen, text) {
  const q = String(text || '').trim().toLowerCase();
  const taken = new Set(listOr(chosen).map((s) => String(s).toLowerCase()));
  return listOr(apps)
    .filter((a) => a && !taken.has(String(a.slug).toLowerCase()))
    .filter((a) => !q || String(a.name || '').toLowerCase().includes(q) || String(a.slug || '').toLowerCase().includes(q))
    .slice(0, PICKER_MAX);
}

export function appOfSlug(apps, slug) {
  const key = String(slug).toLowerCase();
  return listOr(apps).find((a) => a && String(a.slug).toLowerCase() === key) || null;
}

// A resource key ("task:T-1") as {type, id}; null without a ":".
export function splitResourceKey(key) {
  const text = String(key ?? '');
  const at = text.indexOf(':');
  if (at < 0) return null;
  return { type: text.slice(0, at), id: text.slice(at + 1) };
}

export function resourceSuggestions(results, chosen) {
  const taken = new Set(listOr(chosen).map((r) => `${r.type}:${r.id}`));
  return listOr(results).filter((r) => r && !taken.has(`${r.type}:${r.id}`)).slice(0, PICKER_MAX);
}

export function mentionSearchPath(text) {
  const q = String(text || '').trim();
  return `/app/quick-chat/mentions?types=task,page,file,stash${q ? `&q=${encodeURIComponent(q)}` : ''}`;
}
