// What choosing a result or a create chip does: each opens or creates its
// item in the panel that owns it.
import { switchPanel } from '../shell/panels.js';
import { callHandler } from '../core/registry.js';
import { openNewProjectDialog, openItemInPanel, startChatWith } from '../projects/index.js';

// The next turn of the event loop: lets a panel that opens a dialog on its
// first render finish before the caller writes into it.
const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

function fillAndFocus(id, text) {
  if (!text) return;
  const field = document.getElementById(id);
  if (!field) return;
  field.value = text;
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.focus();
}

export function openResult(item) {
  if (item.type === 'prompt') return callHandler('quickChatInsertPrompt', item.id);
  if (['task', 'page', 'file', 'conversation', 'stash'].includes(item.type)) {
    return openItemInPanel(item.type, item.id, { label: item.label });
  }
  return undefined;
}

export async function createFromQuery(type, query) {
  switch (type) {
    case 'task':
      await switchPanel('tasks');
      await callHandler('tasksOpenEditor', null);
      return fillAndFocus('tasks-edit-title', query);
    case 'page':
      await switchPanel('pages');
      return callHandler('pagesNew', query || 'Untitled');
    case 'project':
      return openNewProjectDialog(query);
    case 'runbook':
      await switchPanel('runbooks');
      await nextTurn();
      await callHandler('runbooksOpenNewEditor');
      return fillAndFocus('rbk-f-name', query);
    case 'chat':
      if (!query) return callHandler('quickChatNew');
      return startChatWith(query);
    default:
      return undefined;
  }
}
