// The message list on the page: whole redraws when its structure changes,
// and in-place patches of the growing reply, at most once per display frame
// and ten times a second.
import { chatStore } from './store.js';
import { messageListMarkup, LIVE_SPINNER } from './message-markup.js';
import { createStreamingMarkdown } from './markdown-stream.js';
import { modelName } from './model-catalog.js';
import { elapsedText, workLogOpen } from './reply-rules.js';
import { callChatHook } from './hooks.js';
import { escapeHtml } from '../core/text.js';
import { hasReferenceDefinitions } from '../core/markdown-blocks.js';

const listEl = () => document.getElementById('qc-messages');
const streamingRenderers = new WeakMap(); // streaming bubble -> its renderer
const drawnText = new WeakMap(); // finished reply bubble -> the text it shows
let afterRedraw = () => {}; // the composer's send button and placeholder
let redrawContent = () => {}; // the whole chat content, when the list is missing

export function configureList({ redrawn, missing }) {
  if (redrawn) afterRedraw = redrawn;
  if (missing) redrawContent = missing;
}

export function scrollListToEnd(list = listEl()) {
  if (list) list.scrollTop = list.scrollHeight;
}

const streamingMessage = () => {
  const msgs = chatStore.get().messages;
  const last = msgs[msgs.length - 1];
  return last && last.role === 'assistant' && last.streaming ? last : null;
};

let streamingBubble = null; // the streaming bubble on the page, with its renderer

function fillStreamingBubble(list) {
  const bubble = list.querySelector('.qc-streaming');
  const msg = streamingMessage();
  if (!bubble || !msg) {
    streamingBubble = null;
    return;
  }
  let renderer = streamingRenderers.get(bubble);
  if (!renderer) {
    renderer = createStreamingMarkdown(bubble);
    streamingRenderers.set(bubble, renderer);
  }
  streamingBubble = { el: bubble, renderer };
  renderer.update(msg.content || '');
}

// The reasoning block's text is one text node, so a patch changes only it.
function fillReasoning(list) {
  const msg = streamingMessage();
  const bodies = list.querySelectorAll('.qc-thinking-body');
  const body = bodies[bodies.length - 1];
  if (!body || !msg) return;
  const text = body.firstChild;
  if (text && text.nodeType === 3) {
    if (text.nodeValue !== msg.reasoning) text.nodeValue = msg.reasoning || '';
    return;
  }
  body.textContent = msg.reasoning || '';
  if (body.classList.contains('qc-thinking-live')) body.insertAdjacentHTML('beforeend', LIVE_SPINNER);
}

function fillWorkLog(list) {
  const msg = streamingMessage();
  const logs = list.querySelectorAll('.qc-work-body');
  const body = logs[logs.length - 1];
  if (!body || !msg) return;
  const live = body.classList.contains('qc-work-live');
  body.innerHTML = (msg.work || []).map((w) => escapeHtml(w)).join('<br>') + (live ? LIVE_SPINNER : '');
  body.scrollTop = body.scrollHeight;
}

// A user's opening or closing of a work log survives later redraws.
function bindWorkLogs(list) {
  for (const details of list.querySelectorAll('details.qc-work')) {
    const body = details.querySelector('.qc-work-body');
    if (body) body.scrollTop = body.scrollHeight;
    details.addEventListener('toggle', () => {
      const idx = Number(details.getAttribute('data-work-idx'));
      const { messages } = chatStore.get();
      const msg = messages[idx];
      if (!msg) return;
      const live = Boolean(msg.streaming && !msg.content);
      // Inserting an open log fires a toggle too: only a change counts.
      if (typeof msg.workOpen !== 'boolean' && details.open === workLogOpen(msg, live)) return;
      if (msg.workOpen === details.open) return;
      const next = messages.slice();
      next[idx] = { ...msg, workOpen: details.open };
      chatStore.set({ messages: next });
    });
  }
}

// The reply bubbles already drawn, by message index: a redraw keeps an
// element whose text has not changed instead of rendering it again (a long
// reply costs a render; a redraw for a card or the end of a turn need not).
function drawnReplies(list, messages) {
  const kept = new Map();
  for (const el of list.querySelectorAll('.qc-bubble.qc-md[data-md-idx]')) {
    const idx = Number(el.getAttribute('data-md-idx'));
    const msg = messages[idx];
    if (!msg || msg.role !== 'assistant' || msg.failed || typeof msg.content !== 'string') continue;
    const renderer = streamingRenderers.get(el);
    if (renderer) {
      // A streaming bubble: brought up to the reply's text, it shows what a
      // full render would, unless the text defines link references.
      if (msg.streaming) kept.set(idx, { el, streaming: true });
      else if (!msg._replaced && !hasReferenceDefinitions(msg.content)) {
        renderer.update(msg.content);
        kept.set(idx, { el, text: msg.content });
      }
    } else if (drawnText.get(el) === msg.content && !msg.streaming) {
      kept.set(idx, { el, text: msg.content });
    }
  }
  return kept;
}

function reuseDrawnReplies(list, kept) {
  for (const holder of list.querySelectorAll('[data-qc-reuse]')) {
    const entry = kept.get(Number(holder.getAttribute('data-md-idx')));
    if (!entry) continue;
    entry.el.className = holder.className;
    if (!entry.streaming) streamingRenderers.delete(entry.el);
    holder.replaceWith(entry.el);
  }
  for (const el of list.querySelectorAll('.qc-bubble.qc-md[data-md-idx]:not(.qc-streaming)')) {
    const msg = chatStore.get().messages[Number(el.getAttribute('data-md-idx'))];
    if (msg) drawnText.set(el, msg.content);
  }
}

// Redraws the message list, or the whole chat content when the list is
// missing (nothing when the chat panel is not shown).
export function redrawList() {
  const list = listEl();
  if (!list) {
    redrawContent();
    return;
  }
  const s = chatStore.get();
  const kept = drawnReplies(list, s.messages);
  list.innerHTML = messageListMarkup(s.messages, s.loadingConversation, {
    participantId: s.liveMyParticipantId,
    modelName,
    now: Date.now(),
    reuse: (i, msg) => {
      const entry = kept.get(i);
      return Boolean(entry && (entry.streaming ? msg.streaming : !msg.streaming && entry.text === msg.content));
    },
  });
  reuseDrawnReplies(list, kept);
  fillStreamingBubble(list);
  bindWorkLogs(list);
  callChatHook('sponsoredImpressions', list);
  afterRedraw();
  scrollListToEnd(list);
}

// ---- in-place patches ----
//
// A reply streams in pieces every few milliseconds. Each patch renders and
// sanitises the unfinished block anew (a code block can be long) and hands
// the engine a text it has not had before, of which WebKit keeps a KB or two
// for a long while; at ten patches a second a reader sees no difference.
// The first piece after a pause is drawn with the next frame.

const PATCH_INTERVAL_MS = 100;

const pendingParts = new Set();
let frame = null;
let wait = null; // the timer that holds the next patch back to the interval
let patchedAt = -Infinity;

function flush() {
  frame = null;
  const list = listEl();
  const parts = [...pendingParts];
  pendingParts.clear();
  if (!list) return;
  patchedAt = performance.now();
  if (parts.includes('content')) fillStreamingBubble(list);
  if (parts.includes('reasoning')) fillReasoning(list);
  if (parts.includes('work')) fillWorkLog(list);
  scrollListToEnd(list);
}

function requestFrame() {
  wait = null;
  frame = requestAnimationFrame(flush);
}

// `text`: the piece a "delta" added, taken by the streaming bubble at once
// (its settled pieces are rendered now, drawn with the next patch).
export function schedulePatch(part, text) {
  if (part === 'content' && typeof text === 'string' && streamingBubble?.el.isConnected) streamingBubble.renderer.append(text);
  pendingParts.add(part);
  if (frame !== null || wait !== null) return;
  const early = PATCH_INTERVAL_MS - (performance.now() - patchedAt);
  if (early > 0) wait = setTimeout(requestFrame, early);
  else requestFrame();
}

export function cancelPatches() {
  pendingParts.clear();
  if (frame !== null) cancelAnimationFrame(frame);
  if (wait !== null) clearTimeout(wait);
  frame = null;
  wait = null;
}

// The page-wide one-second tick: every work-log timer shows its elapsed time.
export function tickWorkTimers(now = Date.now()) {
  for (const el of document.querySelectorAll('.qc-work-timer[data-start]')) {
    const start = Number(el.getAttribute('data-start'));
    if (!Number.isFinite(start)) continue;
    const text = elapsedText(start, now);
    if (el.textContent !== text) el.textContent = text;
  }
}
