// The composer's text field: reading it back as text with mention tokens,
// putting text into it, its empty state and placeholder, its keys and paste,
// and the send button that follows it.
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import { mentionToken, cleanMentionLabel, textToChipsMarkup } from '../core/mentions.js';

export const inputEl = () => document.getElementById('qc-input');

// The field's content as {text, mentions}: chips become their tokens, line
// breaks and blocks become line breaks.
export function readComposer(el = inputEl()) {
  const mentions = [];
  let text = '';
  const walk = (node, block = false) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) {
        text += child.nodeValue;
      } else if (child.nodeType === 1) {
        if (child.classList.contains('qc-mention-chip')) {
          const type = child.getAttribute('data-type') || 'task';
          const label = cleanMentionLabel(child.getAttribute('data-label'));
          text += mentionToken(type, label);
          const id = child.getAttribute('data-id');
          if (id) mentions.push({ type, id, label });
        } else if (child.nodeName === 'BR') {
          // A block's last break only holds its line open.
          if (!(block && child === node.lastChild)) text += '\n';
        } else if (child.nodeName === 'DIV') {
          // The web view puts each new line typed after the first in a
          // block of its own: the block starts a line too.
          if (text && !text.endsWith('\n')) text += '\n';
          walk(child, true);
          text += '\n';
        } else {
          walk(child);
        }
      }
    }
  };
  if (el) walk(el);
  return { text: text.replace(/\u00a0/g, ' ').replace(/\n+$/, ''), mentions };
}

export function composerIsEmpty(el = inputEl()) {
  if (!el) return true;
  if (el.querySelector('.qc-mention-chip')) return false;
  return readComposer(el).text.trim() === '';
}

export function refreshEmptyState(el = inputEl()) {
  if (el) el.classList.toggle('qc-input-empty', composerIsEmpty(el));
}

export function refreshPlaceholder(el = inputEl()) {
  if (el) el.setAttribute('placeholder', chatStore.get().messages.length ? 'Keep going…' : 'Message Corvane…');
}

function caretToEnd(el) {
  const sel = globalThis.getSelection?.();
  if (!sel) return;
  const range = document.createRange();
  range.selectNodeContents(el);
  range.collapse(false);
  sel.removeAllRanges();
  sel.addRange(range);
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
  if (text) {
    let inserted = false;
    try {
      inserted = document.execCommand?.('insertText', false, text) === true;
    } catch {
      inserted = false;
    }
    if (!inserted) insertTextAtSelection(text);
  }
  onComposerInput();
}

function insertTextAtSelection(text) {
  const el = inputEl();
  const sel = globalThis.getSelection?.();
  if (!el) return;
  const node = document.createTextNode(text);
  if (sel && sel.rangeCount && el.contains(sel.getRangeAt(0).commonAncestorContainer)) {
    const range = sel.getRangeAt(0);
    range.deleteContents();
    range.insertNode(node);
    range.setStartAfter(node);
    range.collapse(true);
    sel.removeAllRanges();
    sel.addRange(range);
  } else {
    el.appendChild(node);
    caretToEnd(el);
  }
}

export function onComposerInput() {
  callChatHook('mentionDisarm');
  refreshEmptyState();
  updateSendButton();
  callChatHook('liveTeaserCheck');
  callChatHook('mentionInput');
}
