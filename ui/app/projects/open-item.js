// Opening an item in the panel that owns it (a project's rows and the search
// palette both do this). The panel is shown and awaited first; the entry of
// the owning feature then opens the item there.
import { switchPanel } from '../shell/panels.js';
import { callHandler } from '../core/registry.js';

// type: "task", "page", "file", "chat" (also "conversation") or "stash".
export async function openItemInPanel(type, id, { label = '', showFiles = false } = {}) {
  switch (type) {
    case 'task':
      await switchPanel('tasks');
      return callHandler('tasksOpenEditor', id);
    case 'page':
      await switchPanel('pages');
      return callHandler('pagesOpen', id, { collapseList: true });
    case 'file':
      if (showFiles) await switchPanel('files');
      return label ? callHandler('openVaultryFile', id, label) : undefined;
    case 'chat':
    case 'conversation':
      return callHandler('quickChatResume', id);
    case 'stash':
      return callHandler('stashOpenItem', id);
    default:
      return undefined;
  }
}
