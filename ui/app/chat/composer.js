// The composer's text field: reading it back as text with mention tokens,
// putting text into it, its empty state and placeholder, its keys and paste,
// and the send button that follows it.
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import { textToChipsMarkup } from '../core/mentions.js';
import { caretToEnd, insertPlainText, mentionFieldIsEmpty, readMentionField } from '../core/mention-field.js';

export const inputEl = () => document.getElementById('qc-input');

// The field's content as {text, mentions}: chips become their tokens, line
// breaks and blocks become line breaks.
export const readComposer = (el = inputEl()) => readMentionField(el);

export const composerIsEmpty = (el = inputEl()) => mentionFieldIsEmpty(el);

export function refreshEmptyState(el = inputEl()) {
  if (el) el.classList.toggle('qc-input-empty', composerIsEmpty(el));
}

export function refreshPlaceholder(el = inputEl()) {
  if (el) el.setAttribute('placeholder', chatStore.get().messages.length ? 'Keep going…' : 'Message Corvane…');
}

export function focusComposer() {
  const el = inputEl();
  if (el) el.focus();
}

// Replaces the field's content; mention tokens become chips.
export function putComposerText(text, mentions = []) {
  const el = inputEl();
  if (!el) return;
  el.innerHTML = textToChipsMarkup(text, mentions, { editable: true });
  refreshEmptyState(el);
  refreshPlaceholder(el);
  updateSendButton();
  el.focus();
  caretToEnd(el);
}

export function clearComposer() {
  callChatHook('mentionDisarm');
  const el = inputEl();
  if (!el) return;
  el.innerHTML = '';
  refreshEmptyState(el);
  refreshPlaceholder(el);
}

const hasReadyAttachment = () => chatStore.get().pendingAttachments.some((a) => a.fileId && !a.uploading && !a.error);

// Stop while a reply is in flight and there is nothing to send.
export function sendWouldStop() {
  return chatStore.get().sending && composerIsEmpty() && !hasReadyAttachment();
}

export function updateSendButton() {
  const btn = document.getElementById('qc-send');
  if (!btn) return;
  const { sending } = chatStore.get();
  const empty = composerIsEmpty() && !hasReadyAttachment();
  const stop = sending && empty;
  btn.disabled = !sending && empty;
  btn.classList.toggle('is-stop', stop);
  const label = stop ? 'Stop' : 'Send';
  if (btn.title !== label) {
    btn.title = label;
    btn.setAttribute('aria-label', label);
    btn.innerHTML = `<i class="bi ${stop ? 'bi-stop-fill' : 'bi-arrow-up'}"></i>`;
  }
}

// ---- the field's handlers ----

export function onComposerKeydown(e, { send }) {
  if (callChatHook('mentionKeydown', e)) return;
  if (e.key === 'Backspace' && callChatHook('mentionChipBackspace', e)) return;
  if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
    e.preventDefault();
    send();
  }
}

// Pasting keeps the text only: no markup, styles or images from elsewhere.
export function onComposerPaste(e) {
  e.preventDefault();
  const text = e.clipboardData?.getData('text/plain') ?? '';
  const el = inputEl();
  if (text && el) insertPlainText(el, text);
  onComposerInput();
}

export function onComposerInput() {
  callChatHook('mentionDisarm');
  refreshEmptyState();
  updateSendButton();
  callChatHook('liveTeaserCheck');
  callChatHook('mentionInput');
}
