// The delete dialog: one file, or every file matching the search, type and
// date filters. The pending request lives in the dialog's data attributes
// from opening to execution or cancel; a failed delete keeps it open.
import { invoke, errorText } from '../bridge.js';
import { showToast } from '../core/toast.js';
import { renderPanel } from '../shell/panels.js';
import { pageState } from '../core/state.js';
import { filesStore, filesState, fileById } from './store.js';
import { canDeleteMatching, fileIconClass, matchingDeleteTexts, matchingFilter, shownCount } from './rules.js';

const overlay = () => document.getElementById('confirm-delete-overlay');
const byId = (id) => document.getElementById(id);

function fill({ title, name, sub, icon, button }) {
  byId('confirm-delete-title').textContent = title;
  byId('confirm-delete-name').textContent = name;
  byId('confirm-delete-sub').textContent = sub;
  byId('confirm-delete-icon').className = `bi ${icon} confirm-delete-icon`;
  const btn = byId('confirm-delete-btn');
  btn.disabled = false;
  btn.textContent = button;
}

function show() {
  const box = overlay().querySelector('.quick-overlay-panel');
  box?.setAttribute('role', 'alertdialog');
  box?.setAttribute('aria-describedby', 'confirm-delete-name');
  overlay().style.display = 'flex';
}

export function deleteVaultryFile(id, name) {
  if (!id || !overlay()) return;
  const file = fileById(id);
  const label = name ?? file?.filename ?? '';
  fill({
    title: 'Delete File',
    name: label || 'File',
    sub: 'This will permanently remove the file from Files.',
    icon: fileIconClass(file?.mime_type),
    button: 'Delete',
  });
  const d = overlay().dataset;
  d.pendingMode = 'single';
  d.pendingId = String(id);
  d.pendingName = label;
  delete d.pendingFilter;
  show();
}

export function deleteVaultryMatching() {
  const s = filesState();
  if (!canDeleteMatching(s) || !overlay()) return;
  const n = shownCount(s);
  const filter = matchingFilter(s);
  const texts = matchingDeleteTexts(n, filter);
  fill({
    title: 'Delete matching files',
    name: texts.name,
    sub: 'Every file matching this filter will be deleted, including files on other pages. This cannot be undone.',
    icon: 'bi-funnel',
    button: texts.button,
  });
  const d = overlay().dataset;
  d.pendingMode = 'matching';
  d.pendingFilter = JSON.stringify(filter);
  delete d.pendingId;
  delete d.pendingName;
  show();
}

export function confirmDeleteCancel() {
  const el = overlay();
  if (el) el.style.display = 'none';
}

function setBusy(busy, previous) {
  const btn = byId('confirm-delete-btn');
  for (const id of ['confirm-delete-btn', 'confirm-delete-cancel', 'confirm-delete-close']) {
    const el = byId(id);
    if (el) el.disabled = busy;
  }
  if (busy) btn.innerHTML = '<i class="bi bi-arrow-repeat spinning"></i> Deleting…';
  else btn.innerHTML = previous;
}

let deleting = false;

export async function confirmDeleteExecute() {
  const el = overlay();
  if (!el || deleting) return;
  const d = el.dataset;
  const btn = byId('confirm-delete-btn');
  const previous = btn.innerHTML;
  deleting = true;
  setBusy(true);
  try {
    if (d.pendingMode === 'matching') {
      const f = JSON.parse(d.pendingFilter || '{}');
      const n = Number(await invoke('bulk_delete_vaultry_files_matching', {
        q: f.q || null, fileType: f.type || null, dateFrom: f.dateFrom || null, dateTo: f.dateTo || null,
      })) || 0;
      confirmDeleteCancel();
      showToast(`Deleted ${n} ${n === 1 ? 'file' : 'files'}`, 'success');
    } else if (d.pendingMode === 'single' && d.pendingId) {
      await invoke('delete_vaultry_file', { id: d.pendingId });
      confirmDeleteCancel();
      showToast(`Deleted ${d.pendingName || 'file'}`, 'success');
    } else {
      return;
    }
    filesStore.set({ vaultryPage: 1 });
    if (pageState.panel === 'files') renderPanel('files');
  } catch (e) {
    showToast(`Failed to delete: ${errorText(e)}`, 'error');
  } finally {
    deleting = false;
    setBusy(false, previous);
  }
}
