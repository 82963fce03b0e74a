// What the history entries' menu does: pin, rename in place, share and
// stop sharing, file under a project, archive, delete; and clearing all.
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { copyToClipboard } from '../core/clipboard.js';
import { callHandler } from '../core/registry.js';
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import { quickChatNew } from './conversation.js';
import { historyTitle, deleteConfirmMessage } from './history-markup.js';
import { drawHistory, loadHistory, runSearch } from './history-list.js';

// (quickChatRequest retries once after a session refresh itself)
const request = quickChatRequest;
export const conversationPath = (id) => `/app/quick-chat/conversations/${encodeURIComponent(id)}`;

export function findEntry(id) {
  const s = chatStore.get();
  const key = String(id);
  return s.conversations.find((c) => String(c.id) === key) || (s.historyResults || []).find((c) => String(c.id) === key) || null;
}

// Applies a change to the entry in both lists (a new object, so its markup is rebuilt).
export function updateEntry(id, patch) {
  const key = String(id);
  const apply = (list) => (Array.isArray(list) ? list.map((c) => (String(c.id) === key ? { ...c, ...patch } : c)) : list);
  const s = chatStore.get();
  chatStore.set({ conversations: apply(s.conversations), historyResults: apply(s.historyResults) });
}

function removeEntry(id) {
  const key = String(id);
  const drop = (list) => (Array.isArray(list) ? list.filter((c) => String(c.id) !== key) : list);
  const s = chatStore.get();
  chatStore.set({ conversations: drop(s.conversations), historyResults: drop(s.historyResults) });
}

const isShown = (id) => chatStore.get().conversationId != null && String(chatStore.get().conversationId) === String(id);

function reloadOrSearch() {
  if (chatStore.get().historyQuery) return runSearch();
  return loadHistory({ soft: true }).catch(() => {});
}

export async function togglePin(id, pinned) {
  try {
    await request('PATCH', conversationPath(id), { pinned: !!pinned });
  } catch {
    showToast('Could not update pin.', 'error');
    return;
  }
  await reloadOrSearch();
}

// ---- rename in place ----

export function renameStart(id) {
  const item = [...(document.getElementById('qc-history-list')?.children || [])].find((el) => el.getAttribute('data-id') === String(id));
  const titleEl = item?.querySelector('.qc-history-title');
  const conv = findEntry(id);
  if (!titleEl || !conv) return;
  const current = historyTitle(conv);
  const field = document.createElement('input');
  field.type = 'text';
  field.className = 'qc-history-rename';
  field.value = current;
  titleEl.replaceWith(field);
  field.focus();
  field.select();
  let done = false; // Enter blurs the field too: the first of them commits
  const finish = (commit) => {
    if (done) return;
    done = true;
    const text = field.value.trim();
    if (commit && text && text !== current) commitRename(id, text);
    else drawHistoryAfterEdit(item);
  };
  field.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') {
      e.preventDefault();
      finish(true);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      finish(false);
    }
  });
  field.addEventListener('blur', () => finish(true));
  field.addEventListener('click', (e) => e.stopPropagation());
}

// The row the field was put into is no longer what its markup says: it is
// rebuilt by dropping it before the redraw.
function drawHistoryAfterEdit(item) {
  item?.remove();
  drawHistory();
}

async function commitRename(id, title) {
  const item = [...(document.getElementById('qc-history-list')?.children || [])].find((el) => el.getAttribute('data-id') === String(id));
  try {
    await request('PATCH', conversationPath(id), { title });
    updateEntry(id, { title });
  } catch {
    showToast('Could not rename conversation.', 'error');
  }
  drawHistoryAfterEdit(item);
}

// ---- sharing ----

export async function share(id) {
  let json;
  try {
    json = await request('POST', `${conversationPath(id)}/share`);
    if (!json || typeof json.shareUrl !== 'string' || !json.shareUrl) throw new Error('no link');
  } catch {
    showToast('Could not create a share link.', 'error');
    return;
  }
  updateEntry(id, { is_public: true });
  drawHistory();
  if (isShown(id)) {
    const { shareUrl, ...fields } = json;
    callChatHook('liveMergeShare', { ...fields, is_public: true, shareUrl });
  }
  await copyToClipboard(json.shareUrl);
  showToast('Share link copied to clipboard', 'success');
}

export function stopShare(id) {
  openGenericConfirm('Stop sharing?', 'This revokes the public link for this conversation.', async () => {
    try {
      await request('DELETE', `${conversationPath(id)}/share`);
    } catch {
      showToast('Could not stop sharing.', 'error');
      return;
    }
    updateEntry(id, { is_public: false });
    drawHistory();
    if (isShown(id)) {
      callChatHook('liveMergeShare', { is_public: false, shareUrl: null, has_password: false });
      callChatHook('liveCloseDialog');
    }
    showToast('Stopped sharing', 'success');
  });
}

// ---- project, archive, delete ----

export function pickProject(id, anchor) {
  const conv = findEntry(id);
  callHandler('projectsAssignPicker', anchor, 'chat', String(id), conv?.project?.id ?? null, (project) => {
    updateEntry(id, { project: project && typeof project === 'object' ? project : null });
    drawHistory();
  });
}

function leaveLists(id) {
  if (isShown(id)) quickChatNew();
  removeEntry(id);
  drawHistory();
}

export async function archive(id) {
  try {
    await request('PATCH', conversationPath(id), { archived: true });
  } catch {
    showToast('Could not archive conversation.', 'error');
    return;
  }
  leaveLists(id);
  showToast('Conversation archived', 'success');
}

export function deleteOne(id) {
  openGenericConfirm('Delete conversation?', deleteConfirmMessage(findEntry(id)), async () => {
    try {
      await request('DELETE', conversationPath(id));
    } catch {
      showToast('Could not delete conversation.', 'error');
      return;
    }
    leaveLists(id);
  });
}

export function clearAll() {
  if (!chatStore.get().conversations.length) return;
  openGenericConfirm('Clear all conversations?', 'This permanently deletes all of your chat conversations. This cannot be undone.', async () => {
    try {
      await request('DELETE', '/app/quick-chat/conversations');
    } catch {
      showToast('Could not clear conversations.', 'error');
      return;
    }
    quickChatNew();
    chatStore.set({ historyResults: null });
    await loadHistory({ soft: true }).catch(() => {});
  });
}
