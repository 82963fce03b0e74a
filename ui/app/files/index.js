// Files, uploads and watched folders: the Files, Upload and Watched Folders
// panels, every way of uploading, and the delete, share and send dialogs.
import './files.css';
import { register } from '../core/registry.js';
import { closestGenerated } from '../core/markup.js';
import { panelKey } from '../shell/panels.js';
import { filesStore, fileById } from './store.js';
import { renderFilesPanel } from './files-panel.js';
import {
  loadVaultryFiles, handleVaultrySearch, handleVaultryTypeFilter, handleVaultryDateFilter, handleVaultryProjectFilter,
  clearVaultryFilters, vaultryOnPageSizeChange, vaultryGoToPage, filesFilterByProject,
} from './file-list.js';
import {
  openVaultryFile, toggleVaultryShare, copyVaultryShareLink, unshareVaultryFromModal, confirmUnshareAllVaultry,
  sendFileToAgent, sendFileTaskCancel, sendFileTaskExecute, onSendFileKey, assignVaultryProject,
} from './file-actions.js';
import { deleteVaultryFile, deleteVaultryMatching, confirmDeleteCancel, confirmDeleteExecute } from './delete-dialog.js';
import {
  uploadPaths, handleUploadProgress, handleWatchedFileDetected, handleFileDrop, handleUploadLink, confirmUploadPaths,
  handleVaultryDeepLinks, handleVaultryCliUpload, handleFileSelect,
} from './uploads.js';
import {
  renderUploadPanel, handleDragOverUpload, handleDragLeaveUpload, handleDropUpload, triggerFilePickerUpload,
  handleDragOver, handleDragLeave, handleDrop, triggerFilePicker,
} from './upload-panel.js';
import {
  watchedFolderStore, loadWatchedFolders, renderWatchedPanel, renderWatchedList, addWatchedFolder, removeWatchedFolder,
} from './watched-folders.js';

export { uploadPaths, handleUploadLink, confirmUploadPaths, openVaultryFile, filesFilterByProject, watchedFolderStore, filesStore };

// The row buttons and links carry ids (and the watched rows their path) in
// data attributes; names never enter inline scripts.
function onFilesClick(e) {
  let el;
  if ((el = closestGenerated(e.target, '[data-vaultry-open]'))) {
    const id = el.getAttribute('data-vaultry-open');
    openVaultryFile(id, fileById(id)?.filename);
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-vaultry-share]'))) {
    const id = el.getAttribute('data-vaultry-share');
    toggleVaultryShare(id, fileById(id)?.is_public === true);
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-vaultry-project]'))) {
    e.stopPropagation();
    assignVaultryProject(el, el.getAttribute('data-vaultry-project'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-vaultry-send]'))) {
    sendFileToAgent(fileById(el.getAttribute('data-vaultry-send'))?.filename ?? '');
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-vaultry-delete]'))) {
    const id = el.getAttribute('data-vaultry-delete');
    deleteVaultryFile(id, fileById(id)?.filename);
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-vaultry-page]'))) {
    if (!el.disabled) vaultryGoToPage(Number(el.getAttribute('data-vaultry-page')));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-vaultry-unshare-all]'))) {
    e.preventDefault();
    confirmUnshareAllVaultry();
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-watched-remove]'))) {
    removeWatchedFolder(el.getAttribute('data-watched-remove'));
    return true;
  }
  return false;
}

register({
  name: 'files',
  handlers: {
    openVaultryFile, deleteVaultryFile, deleteVaultryMatching, toggleVaultryShare, copyVaultryShareLink,
    unshareVaultryFromModal, confirmUnshareAllVaultry, loadVaultryFiles, clearVaultrySearch: clearVaultryFilters,
    handleVaultrySearch, handleVaultryTypeFilter, handleVaultryDateFilter, clearVaultryFilters,
    handleVaultryProjectFilter, vaultryOnPageSizeChange, vaultryGoToPage, confirmDeleteCancel, confirmDeleteExecute,
    sendFileToAgent, sendFileTaskCancel, sendFileTaskExecute, handleDragOverUpload, handleDragLeaveUpload,
    handleDropUpload, triggerFilePickerUpload, handleFileSelect, handleDragOver, handleDragLeave, handleDrop,
    triggerFilePicker, addWatchedFolder, removeWatchedFolder, filesFilterByProject,
  },
  panels: {
    files: { render: renderFilesPanel, load: loadVaultryFiles },
    upload: { render: renderUploadPanel },
    watched: { render: renderWatchedPanel, load: renderWatchedList },
  },
  events: {
    'vaultry-upload-progress': handleUploadProgress,
    'folder-watcher-file-detected': handleWatchedFileDetected,
    'bf-vaultry-deep-link': handleVaultryDeepLinks,
    'bf-vaultry-cli-upload': handleVaultryCliUpload,
    'file-drop': handleFileDrop,
  },
  deepLinks: [{ matches: (rest) => rest.startsWith('vaultry/upload'), open: handleUploadLink }],
  clicks: [onFilesClick],
  services: [{ order: 80, start: loadWatchedFolders }],
  keys: [
    panelKey('1', 'files'),
    // Ctrl/Cmd+O picks files with the native picker: the upload then streams
    // them from disk by path instead of reading them into the page.
    {
      order: 70,
      handle(e, ctx) {
        if (!ctx.mod || (e.key !== 'o' && e.key !== 'O')) return false;
        e.preventDefault();
        triggerFilePickerUpload();
        return true;
      },
    },
    { order: 60, handle: (e) => onSendFileKey(e) },
  ],
  hooks: {
    signedOut() {
      filesStore.set({ vaultryFiles: [], vaultryTotal: 0, vaultryProjectsForFilter: null, vaultryPage: 1 });
      watchedFolderStore.set({ folders: [] });
    },
  },
});
