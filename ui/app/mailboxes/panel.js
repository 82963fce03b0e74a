// The inboxes list: a card per inbox with its key, filters, activity and the
// runbook it starts, and the row that creates a new inbox.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { mailboxesRequest, runbooksRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { mailboxStore, waiting, encodeId, errorText, findInbox } from './store.js';
import {
  CREATE_RUNBOOK, MAILBOX_DOMAIN, filterChip, localPartOf, maskKey, messageLine, runbookOptions,
} from './rules.js';

export const root = () => document.getElementById('mailboxes-root');

export const optionsMarkup = (current) => runbookOptions(mailboxStore.get().runbooks)
  .map((o) => `<option value="${esc(o.value)}"${o.value === String(current ?? '') ? ' selected' : ''}>${esc(o.label)}</option>`).join('');

function keyText(inbox) {
  return mailboxStore.get().revealed.has(String(inbox.id)) ? (inbox.api_key || '—') : maskKey(inbox.api_key);
}

function cardMarkup(inbox) {
  const chip = filterChip(inbox);
  const shown = mailboxStore.get().revealed.has(String(inbox.id));
  const id = esc(inbox.id);
  return `<div class="mbx-card" data-mbx-card="${id}">
    <div class="mbx-card-head"><span class="mbx-address">${esc(inbox.email_address)}</span>
      <button type="button" class="mbx-icon-btn" title="Delete inbox" data-mbx-delete="${id}"><i class="bi bi-trash"></i></button></div>
    <div class="mbx-meta"><span>${esc(messageLine(inbox))}</span>
      <span class="mbx-chip${chip.highlighted ? ' on' : ''}"${chip.title ? ` title="${esc(chip.title)}"` : ''}><i class="bi bi-funnel"></i>${esc(chip.text)}</span></div>
    <div class="mbx-key-row"><span class="mbx-label">API Key</span><code class="mbx-key" data-mbx-key="${id}">${esc(keyText(inbox))}</code>
      <button type="button" class="mbx-icon-btn" title="${shown ? 'Hide key' : 'Reveal key'}" data-mbx-reveal="${id}"><i class="bi bi-eye${shown ? '-slash' : ''}"></i></button>
      <button type="button" class="mbx-icon-btn" title="Copy API key" data-mbx-copy-key="${id}"><i class="bi bi-clipboard"></i></button>
      <button type="button" class="mbx-icon-btn" title="Regenerate API key" data-mbx-regenerate="${id}"><i class="bi bi-arrow-repeat"></i></button>
      <button type="button" class="mbx-icon-btn" title="Show quickstart guide" data-mbx-quickstart="${id}"><i class="bi bi-rocket-takeoff"></i></button></div>
    <div class="mbx-actions"><button type="button" class="btn-secondary btn-small" data-mbx-filters="${id}">Manage filters</button>
      <button type="button" class="btn-secondary btn-small" data-mbx-activity="${id}">View activity</button></div>
    ${mailboxStore.get().runbooksEnabled ? `<div class="mbx-runbook-row"><label for="mbx-attach-picker-${id}">Runs on new email:</label>
      <select id="mbx-attach-picker-${id}" aria-label="Runbook that runs when email arrives at ${esc(inbox.email_address)}" data-mbx-attach="${id}">${optionsMarkup(inbox.runbook?.id)}</select></div>` : ''}
  </div>`;
}

export function renderPanel() {
  const host = root();
  if (!host) return;
  const s = mailboxStore.get();
  let banner = '';
  if (waiting.runbook) {
    const name = waiting.runbook.name || s.runbooks.find((r) => String(r.id) === String(waiting.runbook.runbookId))?.name || 'your runbook';
    banner = `<div class="mbx-banner">Create an inbox to trigger <b>${esc(name)}</b> — it’ll be attached automatically.</div>`;
  }
  host.innerHTML = `${banner}
    <div class="mbx-cards">${s.mailboxes.length ? s.mailboxes.map(cardMarkup).join('') : '<p class="text-muted">No inboxes yet. Add one below.</p>'}</div>
    <div class="mbx-create"><input id="mbx-new-local" type="text" placeholder="yourname" autocomplete="off" autocapitalize="off" spellcheck="false">
      <span class="mbx-domain">@${esc(MAILBOX_DOMAIN)}</span><button type="button" class="btn-primary" data-mbx-create>Add Inbox</button></div>`;
  if (waiting.runbook) document.getElementById('mbx-new-local')?.focus();
}

export async function loadPanel({ quiet = false } = {}) {
  const host = root();
  if (!quiet && host) host.innerHTML = '<p class="text-muted">Loading inboxes…</p>';
  // The runbooks (for the trigger menus) and the inboxes do not depend on
  // each other: both are asked for at once.
  const [runbooks, inboxes] = await Promise.allSettled([
    runbooksRequest('GET', '/app/runbooks'),
    mailboxesRequest('GET', '/app/mailboxes'),
  ]);
  if (runbooks.status === 'fulfilled') {
    const data = runbooks.value;
    mailboxStore.set({ runbooks: Array.isArray(data?.runbooks) ? data.runbooks : [], runbooksEnabled: true });
  } else {
    mailboxStore.set({ runbooks: [], runbooksEnabled: false });
  }
  if (inboxes.status === 'rejected') {
    const e = inboxes.reason;
    if (quiet) showToast(errorText(e), 'error');
    else if (root()) root().innerHTML = `<p class="mbx-error">${esc(errorText(e))}</p>`;
    return;
  }
  const list = inboxes.value;
  mailboxStore.set({ mailboxes: Array.isArray(list) ? list : [] });
  renderPanel();
}

export const reloadQuietly = () => {
  if (root()) loadPanel({ quiet: true });
};

// Resolves with what the quick start shows of the new inbox ({id, address,
// apiKey, attach}), or null when none was made.
export async function createInbox(button) {
  const input = document.getElementById('mbx-new-local');
  const localPart = localPartOf(input?.value);
  if (!localPart) {
    input?.focus();
    return null;
  }
  button.disabled = true;
  try {
    const data = await mailboxesRequest('POST', '/app/mailboxes', { localPart });
    if (input) input.value = '';
    const forRunbook = waiting.runbook;
    waiting.runbook = null;
    await loadPanel({ quiet: true });
    if (data?.email_address) return { id: data.id, address: data.email_address, apiKey: data.api_key, attach: forRunbook };
  } catch (e) {
    showToast(errorText(e), 'error');
  } finally {
    button.disabled = false;
  }
  return null;
}

export function toggleReveal(id) {
  const revealed = new Set(mailboxStore.get().revealed);
  if (revealed.has(String(id))) revealed.delete(String(id));
  else revealed.add(String(id));
  mailboxStore.set({ revealed });
  const inbox = findInbox(id);
  const code = document.querySelector(`[data-mbx-key="${CSS.escape(String(id))}"]`);
  if (code && inbox) code.textContent = keyText(inbox);
  const btn = document.querySelector(`[data-mbx-reveal="${CSS.escape(String(id))}"]`);
  if (btn) {
    const shown = revealed.has(String(id));
    btn.title = shown ? 'Hide key' : 'Reveal key';
    btn.innerHTML = `<i class="bi bi-eye${shown ? '-slash' : ''}"></i>`;
  }
}

export async function copyKey(button) {
  const inbox = findInbox(button.getAttribute('data-mbx-copy-key'));
  try {
    await navigator.clipboard.writeText(inbox?.api_key ?? '');
    button.innerHTML = '<i class="bi bi-check-lg"></i>';
    setTimeout(() => { button.innerHTML = '<i class="bi bi-clipboard"></i>'; }, 1400);
  } catch {
    showToast('Could not copy to clipboard.', 'error');
  }
}

export function confirmDelete(id) {
  const inbox = findInbox(id);
  if (!inbox) return;
  openGenericConfirm('Delete inbox?',
    `Delete ${inbox.email_address}? This permanently removes the inbox and all its stored messages. This cannot be undone.`,
    async () => {
      try {
        await mailboxesRequest('DELETE', `/app/mailboxes/${encodeId(id)}`);
        showToast(`Inbox ${inbox.email_address} deleted.`, 'success');
        loadPanel({ quiet: true });
      } catch (e) {
        showToast(errorText(e), 'error');
      }
    });
}

export function confirmRegenerate(id) {
  const inbox = findInbox(id);
  if (!inbox) return;
  openGenericConfirm('Regenerate API key?',
    `This permanently invalidates the current API key for ${inbox.email_address}. Any agent or service using it loses access immediately.`,
    async () => {
      try {
        await mailboxesRequest('POST', `/app/mailboxes/${encodeId(id)}/regenerate-key`, {});
        const revealed = new Set(mailboxStore.get().revealed);
        revealed.add(String(id));
        mailboxStore.set({ revealed });
        showToast('API key regenerated. The new key is revealed below.', 'success');
        loadPanel({ quiet: true });
      } catch (e) {
        showToast(errorText(e), 'error');
      }
    });
}

// Attaches or detaches the runbook an inbox starts; `select` shows the choice at once.
export async function attachRunbook(id, value, select) {
  const inbox = findInbox(id);
  if (!inbox) return false;
  const current = inbox.runbook ? String(inbox.runbook.id) : '';
  if (value === current) return false;
  if (value === CREATE_RUNBOOK) {
    if (select) select.value = current;
    callHandler('runbooksNewForInbox', { id: inbox.id, address: inbox.email_address });
    return false;
  }
  try {
    await mailboxesRequest('PUT', `/app/mailboxes/${encodeId(id)}`, { runbookId: value || null });
    const runbook = value ? mailboxStore.get().runbooks.find((r) => String(r.id) === value) : null;
    mailboxStore.set({
      mailboxes: mailboxStore.get().mailboxes.map((m) => (String(m.id) === String(id)
        ? { ...m, runbook: runbook ? { id: runbook.id, name: runbook.name } : null } : m)),
    });
    showToast(value ? 'Runbook attached — it runs when email arrives.' : 'Runbook detached from this inbox.', 'success');
    return true;
  } catch (e) {
    if (select) select.value = current;
    showToast(errorText(e), 'error');
    return false;
  }
}
