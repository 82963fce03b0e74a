// Markup of the history list: one entry per conversation, its icon, and
// the lines shown instead of entries. Pure: the same conversation and marks
// give the same markup, which is what lets the list keep unchanged rows.
import { escapeHtml } from '../core/text.js';
import { stripMentionTokens } from '../core/mentions.js';
import { isConversationIcon } from './history-icons.js';

// A project colour is used only when it is a plain hex colour; anything
// else from the service never reaches a style attribute.
export function safeProjectColor(color) {
  return typeof color === 'string' && /^#[0-9a-fA-F]{3,8}$/.test(color) ? color : null;
}

export function historyIconName(conv) {
  const c = conv && typeof conv === 'object' ? conv : {};
  if (isConversationIcon(c.icon)) return c.icon;
  if (c.invited === true) return 'people';
  if (c.agent_id === 'project-creation') return 'folder-fill';
  if (c.agent_id === 'runbook-creation') return 'collection-play';
  return 'chat-left-text';
}

export function historyTitle(conv) {
  const t = stripMentionTokens(typeof conv?.title === 'string' ? conv.title : '').trim();
  return t || 'Chat';
}

// marks: {active, streaming, unread}
export function historyIconMarkup(conv, { active = false, streaming = false, unread = false } = {}) {
  if (streaming) {
    return '<span class="qc-history-spinner" role="img" title="Agent is working…" aria-label="Agent is working"></span>';
  }
  const name = historyIconName(conv);
  const color = name === 'folder-fill' ? safeProjectColor(conv?.project?.color) : null;
  const style = color ? ` style="color:${color}"` : '';
  const dot = unread && !active ? '<span class="qc-history-corner-dot" title="New response ready"></span>' : '';
  return `<i class="bi bi-${name}"${style}></i>${dot}`;
}

export function historyEntryMarkup(conv, marks = {}) {
  const id = escapeHtml(conv.id);
  const cls = ['qc-history-item', marks.active ? 'active' : '', conv.pinned ? 'pinned' : ''].filter(Boolean).join(' ');
  const pin = conv.pinned ? '<i class="bi bi-pin-angle-fill qc-history-mark" title="Pinned"></i>' : '';
  const shared = conv.is_public ? '<i class="bi bi-share-fill qc-history-mark" title="Shared publicly"></i>' : '';
  const current = marks.active ? ' aria-current="true"' : '';
  return `<div class="${cls}" data-id="${id}" data-history-action="resume" role="link" tabindex="0"${current}>`
    + `<span class="qc-history-icon" title="Change icon" role="button" tabindex="0" aria-label="Change icon" data-history-action="icon">${historyIconMarkup(conv, marks)}</span>`
    + `<span class="qc-history-title">${escapeHtml(historyTitle(conv))}</span>${pin}${shared}`
    + '<button class="qc-history-menu" type="button" title="More" aria-label="Conversation actions" data-history-action="menu">'
    + '<i class="bi bi-three-dots-vertical"></i></button></div>';
}

// What the list shows when it has no entries (null: it has entries).
export function historyEmptyMarkup({ loading, loaded, error, searching }) {
  if (loading && !loaded) return '<div class="qc-history-empty">Loading…</div>';
  if (error) {
    return '<div class="qc-history-empty">Couldn\'t load chats. '
      + '<a href="#" class="qc-history-retry" data-history-action="retry">Retry</a></div>';
  }
  return `<div class="qc-history-empty">${searching ? 'No matching chats.' : 'No chats yet.'}</div>`;
}

// The confirm text of deleting one conversation.
export function deleteConfirmMessage(conv) {
  const t = stripMentionTokens(typeof conv?.title === 'string' ? conv.title : '').trim() || 'this conversation';
  return `Delete "${t}"? This cannot be undone.`;
}
