// Watched folders: kept by the native side (which uploads their new files
// through "folder-watcher-file-detected"), mirrored here and shown in the
// Watched Folders panel.
import { invoke, openDialog, errorText } from '../bridge.js';
import { createStore } from '../core/store.js';
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { patchKeyed, setMarkup } from '../core/keyed-list.js';

export const watchedFolderStore = createStore({ folders: [] });

export async function loadWatchedFolders() {
  try {
    const folders = await invoke('get_watched_folders', {});
    watchedFolderStore.set({ folders: Array.isArray(folders) ? folders.filter((f) => typeof f === 'string') : [] });
  } catch {
    /* the list stays as it was */
  }
  renderWatchedList();
}

export function renderWatchedPanel() {
  return `
<div class="watched-panel">
  <div class="panel-head">
    <div>
      <h2 class="panel-title">Watched Folders</h2>
      <p class="panel-subtitle">Automatically share new files from these folders.</p>
    </div>
    <button class="btn-primary" type="button" onclick="addWatchedFolder()">+ Add Folder…</button>
  </div>
  <div id="watched-list" class="folder-list"></div>
</div>`;
}

export function renderWatchedList() {
  const list = document.getElementById('watched-list');
  if (!list) return;
  const { folders } = watchedFolderStore.get();
  if (!folders.length) {
    setMarkup(list, '<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-folder"></i></div><div class="empty-state-text">No folders watched yet</div></div>');
    return;
  }
  patchKeyed(list, folders.map((path) => ({
    key: path,
    html: `<div class="folder-item"><span class="folder-symbol">📁</span><span class="folder-path" title="${escapeHtml(path)}">${escapeHtml(path)}</span>`
      + `<button class="btn-remove" type="button" data-watched-remove="${escapeHtml(path)}">Remove</button></div>`,
  })));
}

export async function addWatchedFolder() {
  try {
    const path = await openDialog({ directory: true, multiple: false, title: 'Choose folder to watch' });
    const chosen = Array.isArray(path) ? path[0] : path;
    if (typeof chosen !== 'string' || !chosen) return;
    await invoke('watch_folder', { req: { path: chosen, recursive: true } });
    watchedFolderStore.update((s) => ({ ...s, folders: [...s.folders, chosen] }));
    showToast('Folder watching started', 'success');
    renderWatchedList();
  } catch (e) {
    showToast(`Could not add folder: ${errorText(e)}`, 'error');
  }
}

export async function removeWatchedFolder(path) {
  try {
    await invoke('unwatch_folder', { path });
    watchedFolderStore.update((s) => ({ ...s, folders: s.folders.filter((f) => f !== path) }));
    showToast('Folder removed', 'success');
    renderWatchedList();
  } catch (e) {
    showToast(`Failed: ${errorText(e)}`, 'error');
  }
}
