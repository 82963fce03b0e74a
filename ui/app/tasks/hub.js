// Where the task editor, the toolbar and the shortcuts card plug into the
// board. The board and the assistant call these; until a part provides its
// own, they do nothing (no editor: nothing is open and nothing is unsaved).
import { taskStore } from './store.js';

export const taskHub = {
  // toolbar above the board, wired after each panel render
  toolbarMarkup: () => '',
  wireToolbar: () => {},
  // the floating shortcuts card below the board
  renderShortcutsCard: () => {},
  toggleShortcutsCard: () => {},
  // the editor
  openEditor: (_taskId) => {},            // null opens a new task
  reopenEditor: async (_taskId) => {},    // loads the task from the service and renders it
  renderEditor: (_task) => {},            // renders the open editor from a record
  closeEditor: () => {},
  hasUnsavedEdits: () => false,
  reloadComments: (_taskId) => {},
};

export function extendTaskHub(parts) {
  for (const [name, fn] of Object.entries(parts)) {
    if (!(name in taskHub)) throw new TypeError(`task hub has no part "${name}"`);
    if (typeof fn !== 'function') throw new TypeError(`task hub part "${name}" needs a function`);
    taskHub[name] = fn;
  }
}

// The task the editor overlay is open on, or null.
export function editorTaskId() {
  const id = taskStore.get().openTaskId;
  return document.getElementById('tasks-modal-overlay') && id !== null && id !== undefined ? String(id) : null;
}
