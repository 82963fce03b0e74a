// The agent inbox: the pending and done items, the Navigator badge with the
// pending count, marking an item done, and the quick task that the Files
// panel and quick invoke also send.
import { invoke, errorText } from '../bridge.js';
import { escapeHtml, relativeTime } from '../core/text.js';
import { pageState } from '../core/state.js';
import { showToast } from '../core/toast.js';
import { trackEvent } from '../core/analytics.js';
import { patchKeyed, setMarkup } from '../core/keyed-list.js';
import { agentStore } from './store.js';
import { badgeText, inboxItemText, intentLook, pendingCount } from './rules.js';

export function renderInboxBadge(count) {
  const badge = document.getElementById('inbox-badge');
  if (!badge) return;
  const text = badgeText(count);
  if (text === null) {
    badge.classList.add('hidden');
    badge.style.display = 'none';
  } else {
    badge.textContent = text;
    badge.classList.remove('hidden');
    badge.style.display = 'inline';
  }
}

export async function loadInboxItems({ letFailuresThrough = false } = {}) {
  console.log('[BF] loadInboxItems calling');
  try {
    const items = await invoke('list_inbox_items', {});
    const list = Array.isArray(items) ? items : [];
    agentStore.set({ inboxItems: list });
    const count = pendingCount(list);
    invoke('set_agent_unread', { count }).catch(() => {});
    renderInboxBadge(count);
    return true;
  } catch (e) {
    console.warn('[BF] loadInboxItems failed:', e);
    agentStore.set({ inboxItems: [] });
    renderInboxBadge(0);
    if (letFailuresThrough) throw e;
    return false;
  }
}

export function renderInboxPanel() {
  return `
<div class="inbox-panel">
  <div class="panel-head">
    <div>
      <h2 class="panel-title">Agent Inbox</h2>
      <p class="panel-subtitle">Same inbox as your browser extension — tasks go to your Corvane agent.</p>
    </div>
    <button class="btn-icon-action" type="button" title="Refresh" onclick="refreshInbox()"><i id="inbox-refresh-icon" class="bi bi-arrow-clockwise"></i></button>
  </div>
  <div class="quick-task-row">
    <input id="quick-task-input" class="quick-task-input" type="text" placeholder="Send a quick task to your agent…" autocomplete="off">
    <button class="btn-primary" type="button" onclick="submitQuickTaskFromInput()">Send</button>
  </div>
  <div id="inbox-sections"></div>
</div>`;
}

function itemMarkup(item) {
  const done = item.status === 'done';
  const { label, symbol } = intentLook(item.intent);
  const meta = [
    label ? `<span class="inbox-tag${done ? ' done-tag' : ''}">${escapeHtml(label)}</span>` : '',
    item.created_at ? `<span class="inbox-item-time">${escapeHtml(relativeTime(item.created_at))}</span>` : '',
    item.source_url ? `<span class="inbox-item-source">${escapeHtml(item.source_url)}</span>` : '',
  ].join('');
  return `<div class="inbox-item${done ? ' done' : ''}">
  <div class="inbox-item-icon">${symbol}</div>
  <div class="inbox-item-body">
    <div class="inbox-item-text">${escapeHtml(inboxItemText(item))}</div>
    <div class="inbox-item-meta">${meta}</div>
  </div>
  ${done ? '' : `<button class="btn-secondary inbox-ack" type="button" data-inbox-ack="${escapeHtml(item.id)}">✓ Done</button>`}
</div>`;
}

// Two keyed sections, so a reload after an acknowledgement moves one row
// instead of rewriting the inbox.
export function renderInboxSections() {
  const host = document.getElementById('inbox-sections');
  if (!host) return;
  if (!host.querySelector(':scope > .inbox-pending-list')) {
    host.innerHTML = '<div class="inbox-section-head inbox-pending-head"></div><div class="inbox-pending-list"></div>'
      + '<div class="inbox-section-head inbox-done-head"></div><div class="inbox-done-list"></div>';
  }
  const items = agentStore.get().inboxItems;
  const pending = items.filter((i) => i?.status === 'pending');
  const done = items.filter((i) => i?.status === 'done');
  setMarkup(host.querySelector('.inbox-pending-head'), `Pending · ${pending.length}`);
  const pendingList = host.querySelector('.inbox-pending-list');
  if (pending.length) patchKeyed(pendingList, pending.map((i) => ({ key: i.id, html: itemMarkup(i) })));
  else setMarkup(pendingList, '<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-inbox"></i></div><div class="empty-state-text">Inbox is clear</div></div>');
  const doneHead = host.querySelector('.inbox-done-head');
  doneHead.classList.toggle('hidden', !done.length);
  setMarkup(doneHead, `Done · ${done.length}`);
  patchKeyed(host.querySelector('.inbox-done-list'), done.map((i) => ({ key: i.id, html: itemMarkup(i) })));
}

export const rerenderInboxIfShown = () => {
  if (pageState.panel === 'inbox') renderInboxSections();
};

export async function refreshInbox() {
  const icon = document.getElementById('inbox-refresh-icon');
  icon?.classList.add('spinning');
  try {
    await loadInboxItems();
  } finally {
    icon?.classList.remove('spinning');
  }
  rerenderInboxIfShown();
}

export async function ackItem(itemId) {
  try {
    await invoke('ack_inbox_item', { itemId: String(itemId) });
    showToast('Marked as done', 'success');
    await loadInboxItems();
    rerenderInboxIfShown();
  } catch (e) {
    showToast(`Failed: ${errorText(e)}`, 'error');
  }
}

// Sends a quick task to the agent inbox. Failures reach the caller.
export async function submitQuickTask(text, sourceUrl) {
  const result = await invoke('submit_to_inbox', {
    payload: {
      source_url: null,
      page_title: null,
      selected_text: text,
      intent: 'desktop-quick-task',
      payload: { text, source: 'desktop-app' },
      tags: ['desktop', 'quick-task'],
      notes: null,
    },
  });
  trackEvent('desktop_quick_task_sent', { has_source_url: Boolean(sourceUrl) });
  showToast('Task sent to agent', 'success');
  await loadInboxItems();
  rerenderInboxIfShown();
  return result;
}

export async function submitQuickTaskFromInput() {
  const input = document.getElementById('quick-task-input');
  const text = input?.value.trim() || '';
  if (!text) return;
  input.value = '';
  try {
    await submitQuickTask(text, null);
  } catch (e) {
    showToast(`Failed to send: ${errorText(e)}`, 'error');
  }
}

export function onQuickTaskKey(e) {
  if (e.target?.id !== 'quick-task-input' || e.key !== 'Enter' || e.isComposing) return false;
  e.preventDefault();
  submitQuickTaskFromInput();
  return true;
}
