// Follow-up suggestions under a reply, and the operation every card uses
// to answer: the text goes into the composer and is sent.
import { escapeHtml } from '../../core/text.js';
import { putComposerText } from '../composer.js';
import { quickChatSend } from '../turn.js';
import { isSending, messageAt } from './card-state.js';

// Sends a text as the next message, only when no reply is in flight.
export function useSuggestion(text) {
  if (isSending() || !String(text ?? '').trim()) return;
  putComposerText(String(text), []);
  quickChatSend();
}

export function suggestionsMarkup(msg, i) {
  const buttons = (Array.isArray(msg.suggestions) ? msg.suggestions : [])
    .map((s, k) => (typeof s === 'string' && s.trim()
      ? `<button type="button" class="qc-suggest" onclick="quickChatUseSuggestionAt(${i}, ${k})">${escapeHtml(s)}</button>`
      : ''))
    .join('');
  return buttons ? `<div class="qc-suggestions">${buttons}</div>` : '';
}

export function quickChatUseSuggestionAt(msgIndex, suggestionIndex) {
  const list = messageAt(msgIndex)?.suggestions;
  const text = Array.isArray(list) ? list[Number(suggestionIndex)] : undefined;
  if (typeof text === 'string') useSuggestion(text);
}
