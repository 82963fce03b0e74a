// The inboxes panel's state, and the runbook waiting for a new inbox.
import { createStore } from '../core/store.js';

export const mailboxStore = createStore({
  mailboxes: [],
  runbooks: [],
  runbooksEnabled: false,
  revealed: new Set(),
});

// {runbookId, name} of a runbook whose triggers asked for a new inbox; kept
// until an inbox is created, across panel switches.
export const waiting = { runbook: null };

export const encodeId = (id) => encodeURIComponent(String(id ?? ''));
export const errorText = (e) => e?.message || String(e ?? '');

export const findInbox = (id) => mailboxStore.get().mailboxes.find((m) => String(m.id) === String(id));
