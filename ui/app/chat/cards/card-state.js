// Where the cards keep what the user does to them. A card's own state (a
// proposal's progress, the typed edits of a runbook proposal) lives on its
// object on the message record, which keeps its identity through the turn
// core's copies of the record: the answer of a slow request lands on the
// card it belongs to even when the list has changed meanwhile, and a
// redraw shows it.
import { chatStore } from '../store.js';
import { redrawList } from '../list-view.js';

export const messageAt = (index) => {
  const msg = chatStore.get().messages[Number(index)];
  return msg && typeof msg === 'object' ? msg : null;
};

export const isSending = () => Boolean(chatStore.get().sending);
export const shownConversationId = () => chatStore.get().conversationId ?? null;

export function redrawCards() {
  redrawList();
}

// Sets fields of one message record (a new record, as the turn core does).
export function patchMessage(index, patch) {
  const messages = chatStore.get().messages.slice();
  const i = Number(index);
  if (!messages[i]) return;
  messages[i] = { ...messages[i], ...patch };
  chatStore.set({ messages });
}

// The message's index in the list, from an element inside its row.
export function rowIndexOf(el) {
  const row = el && typeof el.closest === 'function' ? el.closest('[data-msg-idx]') : null;
  return row ? Number(row.getAttribute('data-msg-idx')) : -1;
}

// The text of a failure, whichever form it arrived in ('' when none).
export function failureText(e) {
  if (typeof e === 'string') return e;
  return e && typeof e.message === 'string' ? e.message : '';
}
