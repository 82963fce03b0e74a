// Prompt improvement: the service rewrites the composer's text, which is
// typed back in; the text before it can be put back once.
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { chatStore } from './store.js';
import { inputEl, readComposer, refreshEmptyState, updateSendButton, putComposerText } from './composer.js';
import { stopVoice } from './voice.js';

const TYPE_EVERY_MS = 16;
let undoText = null;
let typing = null;

function showUndo(shown) {
  const btn = document.getElementById('qc-improve-undo');
  if (!btn) return;
  if (shown) {
    btn.hidden = false;
    requestAnimationFrame(() => btn.classList.add('is-shown'));
  } else {
    btn.classList.remove('is-shown');
    btn.hidden = true;
  }
}

function stopTyping() {
  if (typing !== null) clearInterval(typing);
  typing = null;
}

export function clearImproveUndo() {
  stopTyping();
  undoText = null;
  showUndo(false);
}

// A template or library prompt replaced the text: it can be put back.
export function keepUndoText(text) {
  clearImproveUndo();
  undoText = text;
  showUndo(true);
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

// Shows the text a few characters at a time, as if typed.
function typeIn(el, text) {
  stopTyping();
  const step = Math.max(1, Math.ceil(text.length / 120));
  let shown = 0;
  el.textContent = '';
  typing = setInterval(() => {
    shown = Math.min(text.length, shown + step);
    el.textContent = text.slice(0, shown);
    refreshEmptyState(el);
    updateSendButton();
    caretToEnd(el);
    if (shown >= text.length) {
      stopTyping();
      showUndo(true);
    }
  }, TYPE_EVERY_MS);
}

export async function quickChatImprovePrompt() {
  const btn = document.getElementById('qc-improve');
  if (btn?.classList.contains('is-loading')) return;
  const prompt = readComposer().text.trim();
  if (!prompt) {
    showToast('Type a prompt first.', 'info');
    return;
  }
  stopVoice();
  clearImproveUndo();
  btn?.classList.add('is-loading');
  try {
    const json = await quickChatRequest('POST', '/app/quick-chat/improve-prompt', { prompt, conversationId: chatStore.get().conversationId || null });
    const improved = typeof json?.improved === 'string' && json.improved ? json.improved : null;
    if (!improved) throw new Error('Could not improve the prompt');
    undoText = readComposer().text;
    const el = inputEl();
    if (el) typeIn(el, improved);
  } catch (e) {
    showToast((typeof e === 'string' ? e : e?.message) || 'Could not improve the prompt', 'error');
  } finally {
    btn?.classList.remove('is-loading');
  }
}

export function quickChatUndoImprove() {
  stopTyping();
  if (undoText === null) return;
  const text = undoText;
  clearImproveUndo();
  putComposerText('', []);
  const el = inputEl();
  if (el) el.textContent = text;
  refreshEmptyState(el);
  updateSendButton();
  if (el) caretToEnd(el);
}
