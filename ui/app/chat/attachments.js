// Files attached to the next message: picked, uploaded to the file store one
// by one, attached to the chat, shown as chips in the strip above the field.
// Also opening the files of sent messages.
import { invoke, openDialog } from '../bridge.js';
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { escapeHtml } from '../core/text.js';
import { chatStore, makeRequestId } from './store.js';
import { fileIcon, fileNameOf } from './format.js';
import { updateSendButton } from './composer.js';

export const MAX_ATTACHMENTS = 10;

const isReady = (a) => Boolean(a.fileId) && !a.uploading && !a.error;

function setAttachments(fn) {
  chatStore.set({ pendingAttachments: fn(chatStore.get().pendingAttachments) });
  renderAttachStrip();
  updateSendButton();
}

const deleteStoredFile = (id) => {
  if (id) invoke('delete_vaultry_file', { id }).catch(() => {});
};

export function renderAttachStrip() {
  const strip = document.getElementById('qc-attach-strip');
  const list = chatStore.get().pendingAttachments;
  if (strip) {
    strip.classList.toggle('hidden', list.length === 0);
    strip.innerHTML = list.map((a) => {
      const state = a.uploading ? ' is-uploading' : a.error ? ' is-error' : '';
      const icon = a.uploading ? 'bi-arrow-repeat' : fileIcon(a.mimeType, a.name);
      const size = a.error ? 'Upload failed' : a.fileSizeFormatted || '';
      return `<div class="qc-attach-chip${state}"><i class="bi ${icon}"></i><span class="qc-attach-name">${escapeHtml(a.name)}</span>`
        + `<span class="qc-attach-size">${escapeHtml(size)}</span>`
        + `<button type="button" class="qc-attach-remove" title="Remove" aria-label="Remove attachment" data-uid="${escapeHtml(a.uid)}" onclick="quickChatRemovePendingAttachment(this.dataset.uid)">×</button></div>`;
    }).join('');
  }
  document.getElementById('qc-attach')?.classList.toggle('has-attachments', list.some(isReady));
}

async function uploadOne(path) {
  const uid = makeRequestId();
  setAttachments((list) => [...list, { uid, uploading: true, error: false, name: fileNameOf(path) }]);
  try {
    const result = await invoke('upload_to_vaultry', { paths: [path] });
    const uploaded = Array.isArray(result?.uploaded) ? result.uploaded[0] : null;
    if (!uploaded?.id) {
      const failed = Array.isArray(result?.failed) ? result.failed[0] : null;
      throw new Error(failed?.error || 'Upload failed.');
    }
    const answer = await quickChatRequest('POST', '/app/quick-chat/attach', { fileId: uploaded.id });
    const file = answer?.file;
    if (!file?.fileId) throw new Error('Attach failed.');
    if (!chatStore.get().pendingAttachments.some((a) => a.uid === uid)) {
      // Removed while it uploaded: the file is not kept.
      deleteStoredFile(file.fileId);
      return;
    }
    const { fileId, url, name, mimeType, size, fileSizeFormatted, extension } = file;
    setAttachments((list) => list.map((a) => (a.uid === uid
      ? { ...a, fileId, url, name: name || a.name, mimeType, size, fileSizeFormatted, extension, uploading: false }
      : a)));
  } catch (e) {
    const text = typeof e === 'string' ? e : e?.message || String(e);
    setAttachments((list) => list.map((a) => (a.uid === uid ? { ...a, uploading: false, error: true } : a)));
    showToast(`Upload failed: ${text}`, 'error');
  }
}

export async function quickChatAttachFile() {
  let picked;
  try {
    picked = await openDialog({ multiple: true, directory: false });
  } catch {
    return;
  }
  const paths = (Array.isArray(picked) ? picked : picked ? [picked] : []).filter((p) => typeof p === 'string' && p);
  for (const path of paths) {
    if (chatStore.get().pendingAttachments.length >= MAX_ATTACHMENTS) {
      showToast(`You can attach up to ${MAX_ATTACHMENTS} files.`, 'error');
      return;
    }
    uploadOne(path);
  }
}

export function quickChatRemovePendingAttachment(uid) {
  const found = chatStore.get().pendingAttachments.find((a) => a.uid === uid);
  if (!found) return;
  setAttachments((list) => list.filter((a) => a.uid !== uid));
  deleteStoredFile(found.fileId);
}

// New chat and resume: the pending files go, and so do their uploads.
export function removeAllPendingAttachments() {
  const list = chatStore.get().pendingAttachments;
  if (!list.length) return;
  setAttachments(() => []);
  for (const a of list) deleteStoredFile(a.fileId);
}

// ---- files of sent messages ----

export async function quickChatOpenAttachment(fileId, name) {
  if (!fileId) return;
  const filename = name || 'file';
  try {
    const result = await invoke('open_vaultry_file', { id: fileId, filename });
    if (result?.action === 'revealed') {
      showToast(`${filename} can run code, so it wasn't opened automatically — it's been revealed in your file manager. Open it yourself only if you trust it.`, 'warn');
    }
  } catch (e) {
    showToast(`Could not open file: ${typeof e === 'string' ? e : e?.message || e}`, 'error');
  }
}
