// What a file row offers: open (through the native download, which only
// reveals executable-looking files), share with its dialog, unshare all,
// send to an agent and file into a project.
import { invoke, errorText } from '../bridge.js';
import { callHandler } from '../core/registry.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm, closeModal } from '../core/modal.js';
import { filesStore, fileById } from './store.js';
import { renderVaultryList } from './files-panel.js';
import { loadVaultryFiles } from './file-list.js';

export async function openVaultryFile(id, name) {
  if (!id) return;
  const label = name ?? fileById(id)?.filename ?? 'file';
  showToast(`Opening ${label}…`, 'info');
  try {
    const result = await invoke('open_vaultry_file', { id: String(id), filename: String(label) });
    if (result?.action === 'revealed') {
      showToast(`${label} can run code, so it wasn't opened automatically — it's been revealed in your file manager. Open it yourself only if you trust it.`, 'warn');
    }
  } catch (e) {
    showToast(`Failed to open: ${errorText(e)}`, 'error');
  }
}

// ---- sharing ----

let shareFileId = null;

function openShareModal(file) {
  shareFileId = file.id;
  const name = document.getElementById('modal-vaultry-share-filename');
  const url = document.getElementById('modal-vaultry-share-url');
  if (name) name.textContent = file.filename ?? '';
  if (url) url.value = file.share_url ?? '';
  resetCopyButton();
  document.getElementById('modal-vaultry-share')?.classList.remove('hidden');
}

export async function toggleVaultryShare(id, isPublic) {
  try {
    const updated = await invoke(isPublic ? 'unshare_vaultry_file' : 'share_vaultry_file', { id: String(id) });
    if (updated && typeof updated === 'object') {
      filesStore.update((s) => ({
        ...s,
        vaultryFiles: s.vaultryFiles.map((f) => (String(f.id) === String(id) ? { ...updated, project: updated.project ?? f.project } : f)),
      }));
      renderVaultryList();
      if (updated.is_public === true && updated.share_url) openShareModal(updated);
    }
  } catch (e) {
    showToast(`Share toggle failed: ${errorText(e)}`, 'error');
  }
}

let copyTimer = null;

function resetCopyButton() {
  if (copyTimer !== null) clearTimeout(copyTimer);
  copyTimer = null;
  const btn = document.getElementById('modal-vaultry-share-copy');
  if (btn) btn.innerHTML = '<i class="bi bi-clipboard"></i> Copy';
}

export async function copyVaultryShareLink() {
  const input = document.getElementById('modal-vaultry-share-url');
  const url = input?.value || '';
  try {
    await navigator.clipboard.writeText(url);
  } catch {
    input?.select();
    try {
      document.execCommand('copy');
    } catch {
      /* the link stays selected for the user to copy */
    }
  }
  const btn = document.getElementById('modal-vaultry-share-copy');
  if (!btn) return;
  btn.innerHTML = '<i class="bi bi-check2"></i> Copied';
  if (copyTimer !== null) clearTimeout(copyTimer);
  copyTimer = setTimeout(resetCopyButton, 1500);
}

export function unshareVaultryFromModal() {
  const id = shareFileId;
  closeModal('modal-vaultry-share');
  shareFileId = null;
  if (id !== null && id !== undefined) return toggleVaultryShare(id, true);
  return undefined;
}

export function confirmUnshareAllVaultry() {
  openGenericConfirm(
    'Unshare all files?',
    'This will revoke every active public link in your Files. Any URLs you previously shared will stop working immediately. Individual files will need to be re-shared if you want new links.',
    async () => {
      try {
        const n = Number(await invoke('unshare_all_vaultry_files', {})) || 0;
        showToast(`Unshared ${n} ${n === 1 ? 'file' : 'files'}.`, 'info');
        loadVaultryFiles();
      } catch (e) {
        showToast(`Failed to unshare: ${errorText(e)}`, 'error');
      }
    },
  );
}

// ---- sending to an agent ----

function sendOverlay() {
  return document.getElementById('send-file-overlay');
}

export function sendFileToAgent(name) {
  const overlay = sendOverlay();
  const input = document.getElementById('send-file-task-input');
  if (!overlay || !input) return;
  input.value = `Working with the file ${name ?? ''} perform the following task: `;
  overlay.style.display = 'flex';
  input.focus();
  input.setSelectionRange(input.value.length, input.value.length);
}

export function sendFileTaskCancel() {
  const overlay = sendOverlay();
  if (overlay) overlay.style.display = 'none';
}

export async function sendFileTaskExecute() {
  const text = document.getElementById('send-file-task-input')?.value.trim() || '';
  if (!text) return;
  sendFileTaskCancel();
  try {
    await callHandler('submitQuickTask', text, null);
  } catch (e) {
    showToast(`Failed to send: ${errorText(e)}`, 'error');
  }
}

// Enter without Shift in the task box sends it.
export function onSendFileKey(e) {
  if (e.target?.id !== 'send-file-task-input' || e.key !== 'Enter' || e.shiftKey) return false;
  e.preventDefault();
  sendFileTaskExecute();
  return true;
}

// ---- projects ----

export function assignVaultryProject(trigger, id) {
  const file = fileById(id);
  callHandler('projectsAssignPicker', trigger, 'file', String(id), file?.project?.id ?? null, () => loadVaultryFiles());
}
