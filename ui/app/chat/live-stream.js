// Following a shared conversation live: the "quick_chat_live_stream"
// command kept open while the live condition holds, reopened with a
// back-off after it ends, and its events turned into changes of the shown
// messages. Another participant's messages that arrive while the user's
// own reply streams are fetched once that reply has ended.
import { createStreamFollower } from '../core/stream.js';
import { invoke } from '../bridge.js';
import { ensureFreshSession } from '../auth/session.js';
import { chatStore, makeRequestId } from './store.js';
import { callChatHook } from './hooks.js';
import { redrawList } from './list-view.js';
import { refreshConversation } from './conversation.js';
import { updateEntry } from './history-actions.js';
import { drawLiveToggle } from './live-toggle.js';
import {
  liveConditionHolds, isOwnLiveEvent, applyLiveMessageEvent, withoutLivePlaceholders, LIVE_FIRST_DELAY_MS, LIVE_MAX_DELAY_MS,
} from './live-core.js';

let followedId = null; // the conversation the stream follows
let readySeen = false; // a "ready" arrived since the stream was started
let missedWhileInFlight = false;

const inFlight = (s) => Boolean(s.sending || s.foregroundReqId);
const stillWanted = () => {
  const s = chatStore.get();
  return liveConditionHolds(s) && s.conversationId === followedId;
};

function setReconnecting(on) {
  if (chatStore.get().liveReconnecting === on) return;
  chatStore.set({ liveReconnecting: on });
  drawLiveToggle();
}

const follower = createStreamFollower({
  command: 'quick_chat_live_stream',
  cancelCommand: null, // sent by stopLive, only for a stream that runs
  makeRequestId: () => {
    const id = makeRequestId();
    chatStore.set({ liveReqId: id, liveMyParticipantId: null });
    return id;
  },
  args: (requestId) => ({ requestId, conversationId: followedId }),
  onPayload: onLivePayload,
  backoff: { initialMs: LIVE_FIRST_DELAY_MS, maxMs: LIVE_MAX_DELAY_MS, resetOn: 'ready' },
  canReopen: stillWanted,
  beforeReopen: async () => {
    if (stillWanted()) await ensureFreshSession();
    if (stillWanted()) return;
    // The conversation or its sharing changed during the wait.
    follower.stop();
    setReconnecting(false);
  },
  onSettled: (id) => {
    if (chatStore.get().liveReqId !== id) return; // an older stream's end
    chatStore.set({ liveReqId: null });
    setReconnecting(stillWanted());
  },
});

// Opens the stream for the shown conversation unless one runs; a wait
// before reopening is cut short.
export function startLive() {
  const s = chatStore.get();
  if (s.liveReqId || !s.conversationId) return;
  if (follower.waiting) follower.stop();
  followedId = s.conversationId;
  follower.start();
}

export function stopLive() {
  const id = chatStore.get().liveReqId;
  follower.stop();
  readySeen = false;
  missedWhileInFlight = false;
  setReconnecting(false);
  if (!id) return;
  chatStore.set({ liveReqId: null });
  try {
    invoke('quick_chat_cancel', { requestId: id }).catch(() => {});
  } catch {
    /* nothing more to stop */
  }
}

// After a conversation was loaded or its sharing changed.
export function startOrStopLive() {
  const s = chatStore.get();
  if (!liveConditionHolds(s)) {
    stopLive();
    return;
  }
  if (s.liveReqId && followedId !== s.conversationId) stopLive();
  startLive();
}

// The conversation as the service has it, now or once the user's own reply
// has ended.
function catchUp() {
  if (inFlight(chatStore.get())) {
    missedWhileInFlight = true;
    return;
  }
  refreshConversation({ force: true });
}

chatStore.subscribe((s, previous) => {
  if (!missedWhileInFlight || inFlight(s) || !inFlight(previous)) return;
  missedWhileInFlight = false;
  if (s.liveReqId && s.conversationId === followedId) refreshConversation({ force: true });
});

const LIVE_EVENTS = {
  ready(data) {
    const you = typeof data.youParticipantId === 'string' && data.youParticipantId ? data.youParticipantId : null;
    chatStore.set({ liveMyParticipantId: you });
    setReconnecting(false);
    const reconnected = readySeen;
    readySeen = true;
    if (reconnected) {
      // Turns may have ended while the stream was away: their placeholders go.
      const { messages } = chatStore.get();
      const kept = withoutLivePlaceholders(messages);
      if (kept.length !== messages.length) chatStore.set({ messages: kept });
    }
    if (chatStore.get().messages.length) redrawList();
    if (reconnected) catchUp();
  },
  title(data) {
    const title = typeof data.title === 'string' ? data.title : '';
    const id = chatStore.get().conversationId;
    if (!title || !id) return;
    updateEntry(id, { title });
    if (chatStore.get().historyResults === null) callChatHook('historyRedraw');
  },
};

export function onLivePayload(payload) {
  const s = chatStore.get();
  if (!payload || payload.request_id !== s.liveReqId) return;
  const data = payload.data && typeof payload.data === 'object' ? payload.data : {};
  const named = Object.hasOwn(LIVE_EVENTS, payload.event) ? LIVE_EVENTS[payload.event] : null;
  if (named) {
    named(data);
    return;
  }
  const own = isOwnLiveEvent(data, s.myClientId, s.liveMyParticipantId);
  const out = applyLiveMessageEvent(s.messages, payload.event, data, { inFlight: inFlight(s), own });
  if (out.missed) missedWhileInFlight = true;
  if (!out.redraw) return;
  chatStore.set({ messages: out.messages });
  redrawList();
}

// The "quick-chat-live" event.
export function onQuickChatLiveEvent(payload) {
  follower.deliver(payload);
}

// For tests and the toggle: the delay before the next reopening.
export const liveNextDelayMs = () => follower.nextDelayMs;
