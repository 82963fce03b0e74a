// Files, uploads and watched folders (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('files', {
  handlers: ['confirmDeleteCancel', 'confirmDeleteExecute', 'sendFileTaskCancel', 'sendFileTaskExecute',
    'copyVaultryShareLink', 'unshareVaultryFromModal'],
  events: ['bf-vaultry-deep-link', 'bf-vaultry-cli-upload', 'folder-watcher-file-detected', 'vaultry-upload-progress', 'file-drop'],
});
