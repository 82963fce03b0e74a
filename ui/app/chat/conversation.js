// Which conversation the chat shows: a new chat, resuming one from the
// service, and refreshing the shown one while it is shared live.
import { quickChatRequest } from '../core/proxy.js';
import { pageState } from '../core/state.js';
import { openExternalUrl } from '../core/external.js';
import { switchPanel } from '../shell/panels.js';
import { chatStore, defaultShareState } from './store.js';
import { callChatHook } from './hooks.js';
import { demoteForegroundTurn } from './turn.js';
import { redrawList } from './list-view.js';
import { clearComposer, focusComposer } from './composer.js';
import { removeAllPendingAttachments } from './attachments.js';
import { serviceAddress } from '../core/service-address.js';
import { messagesWithUnsent } from './unsent.js';

const nonEmptyList = (v) => (Array.isArray(v) && v.length ? v : null);

// A message of the conversation response as a message record.
export function fromServiceMessage(m) {
  const msg = m && typeof m === 'object' ? m : {};
  const clarify = msg.clarify && typeof msg.clarify === 'object' && nonEmptyList(msg.clarify.questions) ? msg.clarify : null;
  return {
    role: msg.role,
    content: typeof msg.content === 'string' ? msg.content : '',
    id: msg.id,
    mentions: Array.isArray(msg.mentions) ? msg.mentions : [],
    attachments: Array.isArray(msg.attachments) ? msg.attachments : null,
    author_name: msg.author_name,
    author_participant_id: msg.author_participant_id,
    model: msg.model ?? null,
    cost_micros: msg.cost_micros,
    created_at: msg.created_at,
    suggestions: nonEmptyList(msg.suggestions),
    runbookProposal: msg.runbook_proposal?.proposal ? msg.runbook_proposal : null,
    clarify,
    clarifyPicks: clarify ? {} : undefined,
    browserTakeover: msg.browser_takeover && typeof msg.browser_takeover === 'object' ? msg.browser_takeover : null,
  };
}

// The sharing settings of a loaded conversation.
export function shareFromConversation(conv, shareUrl) {
  const c = conv && typeof conv === 'object' ? conv : {};
  return {
    is_public: c.is_public === true,
    share_mode: c.share_mode || 'view',
    guest_agent_context: c.guest_agent_context || 'restricted',
    show_model: c.show_model !== false,
    show_presence: c.show_presence !== false,
    guest_allow_workspace: c.guest_allow_workspace === true,
    has_password: c.has_password === true,
    guest_apps_mode: c.guest_apps_mode || 'none',
    guest_assets_mode: c.guest_assets_mode || 'none',
    guest_app_slugs: Array.isArray(c.guest_app_slugs) ? c.guest_app_slugs : [],
    guest_resources: Array.isArray(c.guest_resources) ? c.guest_resources : [],
    share_expires_at: c.share_expires_at ?? null,
    idle_timeout_minutes: c.idle_timeout_minutes ?? null,
    lock_when_owner_away: c.lock_when_owner_away === true,
    shareUrl: shareUrl ?? null,
  };
}

const conversationPath = (id) => `/app/quick-chat/conversations/${encodeURIComponent(id)}`;

// Shows the chat panel, or redraws it when it is shown.
function showChatPanel() {
  if (pageState.panel !== 'quickChat') switchPanel('quickChat');
  else redrawList();
}

export function quickChatNew() {
  demoteForegroundTurn();
  callChatHook('liveStop');
  chatStore.set({
    liveMyParticipantId: null, conversationId: null, agentId: null, agentContext: null,
    messages: messagesWithUnsent(null, []), loadingConversation: false,
  });
  removeAllPendingAttachments();
  chatStore.set({ share: defaultShareState() });
  showChatPanel();
  callChatHook('liveCloseDialog');
  callChatHook('liveRefreshControls');
  callChatHook('historyRedraw');
  clearComposer();
  focusComposer();
}

function invitedEntry(id) {
  const s = chatStore.get();
  const lists = [s.historyResults, s.conversations].filter(Array.isArray);
  for (const list of lists) {
    const entry = list.find((c) => c && c.id === id);
    if (entry) return entry.invited === true && entry.share_token ? entry : null;
  }
  return null;
}

let loadSeq = 0;

export async function quickChatResume(id, force = false) {
  if (!id || String(id).startsWith('pending-')) return;
  const invited = invitedEntry(id);
  if (invited) {
    // Someone else's conversation opens on the service's own page.
    openExternalUrl(`${serviceAddress()}/qc/${encodeURIComponent(invited.share_token)}`);
    return;
  }
  const s = chatStore.get();
  if (!force && s.conversationId === id && s.messages.length && pageState.panel === 'quickChat') return;

  demoteForegroundTurn();
  callChatHook('liveStop');
  const unread = new Set(chatStore.get().unreadConvIds);
  unread.delete(id);
  chatStore.set({ liveMyParticipantId: null, conversationId: id, unreadConvIds: unread, messages: [], loadingConversation: true });
  removeAllPendingAttachments();
  showChatPanel();
  callChatHook('historyRedraw');
  callChatHook('liveCloseDialog');

  const seq = ++loadSeq;
  let next;
  try {
    const json = await quickChatRequest('GET', conversationPath(id));
    const conv = json?.conversation && typeof json.conversation === 'object' ? json.conversation : {};
    next = {
      messages: Array.isArray(json?.messages) ? json.messages.map(fromServiceMessage) : [],
      share: shareFromConversation(conv, json?.shareUrl),
      agentId: conv.agent_id ?? null,
      agentContext: conv.agent_context && typeof conv.agent_context === 'object' ? conv.agent_context : null,
      crossSurfaceSync: json?.crossSurfaceSync === true,
    };
  } catch {
    next = { messages: [], share: defaultShareState(), agentId: null, agentContext: null, crossSurfaceSync: false };
  }
  // A later resume (or a new chat) owns the chat by now.
  if (seq !== loadSeq || chatStore.get().conversationId !== id) return;
  chatStore.set({ ...next, messages: messagesWithUnsent(id, next.messages), loadingConversation: false });
  redrawList();
  callChatHook('liveRefreshControls');
  callChatHook('liveStartOrStop');
  focusComposer();
}

// The conversation open on the chat panel, or null (the activity feed's
// alerts leave out the one the user is reading).
export function currentConversationId() {
  return pageState.panel === 'quickChat' ? chatStore.get().conversationId : null;
}

// Before another panel switches to the chat to resume a conversation: the
// chat shows that conversation loading, not the one it showed before.
export function prepareConversation(id) {
  if (!id || String(id).startsWith('pending-') || invitedEntry(id)) return;
  const s = chatStore.get();
  if (s.conversationId === id && s.messages.length) return;
  demoteForegroundTurn();
  chatStore.set({ conversationId: id, messages: [], loadingConversation: true });
}

// ---- refresh of the shown conversation (live sharing, cross-surface sync) ----

let lastRefreshAt = 0;

const lastIdOf = (messages) => {
  for (let i = messages.length - 1; i >= 0; i--) if (messages[i].id) return messages[i].id;
  return null;
};

const sameMessage = (a, b) => a.role === b.role && String(a.content ?? '').trim() === String(b.content ?? '').trim();

// The service's messages followed by the page's own tail: messages added
// here that the service does not have yet. A finished message the page
// shows without an id (the user's own turn, drawn from its stream) that the
// service now has, new to the page, is the service's copy: it is not shown
// twice.
export function mergeRefreshedMessages(local, remote) {
  const remoteIds = new Set(remote.map((m) => m.id).filter(Boolean));
  const remoteLastAt = remote.length ? remote[remote.length - 1].created_at : undefined;
  const tail = [];
  for (let i = local.length - 1; i >= 0; i--) {
    const m = local[i];
    if (m.id && remoteIds.has(m.id)) break;
    if (m.id && m.created_at && remoteLastAt && String(m.created_at) < String(remoteLastAt)) break;
    tail.unshift(m);
  }
  const localIds = new Set(local.map((m) => m.id).filter(Boolean));
  const newToPage = remote.filter((m) => m.id && !localIds.has(m.id));
  const own = tail.filter((m) => {
    if (m.id || m.streaming || m.pending || m.failed) return true;
    const at = newToPage.findIndex((r) => sameMessage(r, m));
    if (at < 0) return true;
    newToPage.splice(at, 1);
    return false;
  });
  return [...remote, ...own];
}

export async function refreshConversation({ force = false, now = Date.now() } = {}) {
  const s = chatStore.get();
  const id = s.conversationId;
  if (!id || String(id).startsWith('pending-')) return;
  if (!(s.share.is_public || s.liveReqId) && !s.crossSurfaceSync) return;
  if (s.sending || s.foregroundReqId) return;
  if (!force && now - lastRefreshAt < 1500) return;
  lastRefreshAt = now;
  try {
    const json = await quickChatRequest('GET', conversationPath(id));
    if (chatStore.get().conversationId !== id) return;
    const remote = Array.isArray(json?.messages) ? json.messages.map(fromServiceMessage) : [];
    const local = chatStore.get().messages;
    if (lastIdOf(remote) === lastIdOf(local)) return;
    const unread = new Set(chatStore.get().unreadConvIds);
    unread.delete(id);
    chatStore.set({ messages: messagesWithUnsent(id, mergeRefreshedMessages(local, remote)), unreadConvIds: unread });
    redrawList();
  } catch {
    /* the next refresh tries again */
  }
}
