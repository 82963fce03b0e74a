// Files, uploads and watched folders (not built yet): names, events and keys wired.
import { register } from '../core/registry.js';
import { panelKey } from '../shell/panels.js';
import { loadWatchedFolders } from './watched-folders.js';

const noop = () => undefined;

register({
  name: 'files',
  handlers: Object.fromEntries(['confirmDeleteCancel', 'confirmDeleteExecute', 'sendFileTaskCancel', 'sendFileTaskExecute',
    'copyVaultryShareLink', 'unshareVaultryFromModal'].map((n) => [n, noop])),
  events: Object.fromEntries(['bf-vaultry-deep-link', 'bf-vaultry-cli-upload', 'folder-watcher-file-detected',
    'vaultry-upload-progress', 'file-drop'].map((n) => [n, noop])),
  services: [{ order: 80, start: loadWatchedFolders }],
  keys: [
    panelKey('1', 'files'),
    {
      order: 70,
      handle(e, ctx) {
        if (!ctx.mod || (e.key !== 'o' && e.key !== 'O')) return false;
        e.preventDefault();
        document.getElementById('file-input')?.click();
        return true;
      },
    },
  ],
});
