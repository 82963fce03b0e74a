// The turn cycle on the page: feeds the pure core (turn-core.js) with the
// user's actions, the stream payloads and the stream commands' outcomes,
// and carries out the effects it asks for. One stream follower per turn;
// the router hands each payload to the follower of its request.
import { createStreamFollower, createStreamRouter } from '../core/stream.js';
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { trackEvent } from '../core/analytics.js';
import { chatStore, makeRequestId } from './store.js';
import { step, retryPlan } from './turn-core.js';
import { callChatHook } from './hooks.js';
import { redrawList, schedulePatch, cancelPatches } from './list-view.js';
import { clearComposer, putComposerText, readComposer, sendWouldStop, updateSendButton } from './composer.js';
import { renderAttachStrip } from './attachments.js';
import { unsentBook } from './unsent.js';

const router = createStreamRouter();
const followers = new Map(); // request id -> follower
let resumeConversation = () => {}; // set by the conversation module (it needs this one)
let clearImproveUndo = () => {};

export function configureTurns({ resume, clearUndo }) {
  if (resume) resumeConversation = resume;
  if (clearUndo) clearImproveUndo = clearUndo;
}

const HISTORY = {
  redraw: () => callChatHook('historyRedraw'),
  reload: () => callChatHook('historyReload'),
  icons: () => callChatHook('historyRefreshIcons'),
  iconsOrRedraw: (convId) => {
    if (callChatHook('historyIsDrawn', convId)) callChatHook('historyRefreshIcons');
    else callChatHook('historyReload');
  },
};

function openStream(reqId, body) {
  const follower = createStreamFollower({
    command: 'quick_chat_stream',
    cancelCommand: 'quick_chat_cancel',
    makeRequestId: () => reqId,
    args: (id) => ({ requestId: id, body }),
    onPayload: (payload) => dispatch({ type: 'stream', payload, nowIso: new Date().toISOString(), nowMs: Date.now() }),
    onSettled: (id, outcome) => {
      router.remove(id);
      followers.delete(id);
      if (outcome && outcome.ok === false) dispatch({ type: 'rejected', reqId: id, error: outcome.error });
      else dispatch({ type: 'resolved', reqId: id });
    },
  });
  followers.set(reqId, follower);
  follower.start();
  router.add(follower);
}

function cancelStream(reqId) {
  const follower = followers.get(reqId);
  followers.delete(reqId);
  router.remove(reqId);
  if (follower) follower.stop(); // sends "quick_chat_cancel"; a failure is ignored there
}

const EFFECTS = {
  render: () => redrawList(),
  patch: (e) => schedulePatch(e.part, e.text),
  cancelPatches: () => cancelPatches(),
  stream: (e) => openStream(e.reqId, e.body),
  cancel: (e) => cancelStream(e.reqId),
  background: (e) => {
    quickChatRequest('POST', `/app/quick-chat/turns/${encodeURIComponent(e.turnId)}/background`).catch(() => {});
  },
  history: (e) => HISTORY[e.mode]?.(e.convId),
  resume: (e) => resumeConversation(e.id, true),
  toast: (e) => showToast(e.text, e.kind),
  track: (e) => trackEvent(e.name, e.props),
  // Sending: the composer, the undo of prompt improvement and the sent files go.
  clearComposer: () => {
    clearImproveUndo();
    clearComposer();
    renderAttachStrip();
  },
  sendButton: () => updateSendButton(),
  frame: (e) => callChatHook('framesViewerAdd', e.shotUrl, e.caption),
  unsent: (e) => unsentBook.add(e.convId, e.entry),
};

// Runs one event through the core and carries out its effects in order.
export function dispatch(event) {
  const before = chatStore.get();
  const { state, effects } = step(before, event);
  chatStore.update(() => state);
  // A new chat that showed failed turns became a conversation: they are its own now.
  if (!before.conversationId && state.conversationId && state.messages.some((m) => m.unsentKey)) {
    unsentBook.moveNewChatTo(state.conversationId);
  }
  for (const effect of effects) {
    try {
      EFFECTS[effect.type]?.(effect);
    } catch (e) {
      console.error('[BF] chat effect failed:', effect.type, e);
    }
  }
}

// ---- the handlers ----

export function quickChatSend() {
  callChatHook('mentionClose');
  const { text, mentions } = readComposer();
  dispatch({ type: 'send', text, mentions, reqId: makeRequestId(), placeholderReqId: makeRequestId(), nowIso: new Date().toISOString() });
}

export function quickChatStop() {
  dispatch({ type: 'stop' });
}

export function quickChatSendOrStop() {
  if (sendWouldStop()) quickChatStop();
  else quickChatSend();
}

export function quickChatRetry() {
  const plan = retryPlan(chatStore.get().messages);
  if (!plan) return;
  // Sent again: a new failure keeps it anew.
  if (plan.key) unsentBook.forget([plan.key]);
  chatStore.set({ messages: plan.messages });
  redrawList();
  putComposerText(plan.text, plan.mentions);
  quickChatSend();
}

// Leaving the chat panel: the service keeps working on the reply, which
// stays the foreground and goes on updating the state.
export function moveTurnToBackground() {
  dispatch({ type: 'background' });
}

// New chat and resume take the running turn away from the list.
export function demoteForegroundTurn() {
  dispatch({ type: 'demote' });
}

// The "quick-chat-stream" event: each payload to the follower of its turn.
export function onQuickChatStreamEvent(payload) {
  router.deliver(payload);
}

// Sign-out: every running turn is cancelled.
export function cancelAllTurns() {
  for (const reqId of [...followers.keys()]) cancelStream(reqId);
  cancelPatches();
}
