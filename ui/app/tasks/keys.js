// The task board's page keys: N new task, S search, ? the shortcuts card,
// on the Tasks panel while no task dialog is open.
export function taskKeys({ openEditorNew, toggleShortcutsCard }) {
  return [{
    order: 60,
    handle(e, ctx) {
      if (!ctx.plain || ctx.editable || ctx.panel !== 'tasks' || document.querySelector('.task-modal-overlay')) return false;
      const key = e.key;
      if (key === 'n' || key === 'N') {
        e.preventDefault();
        openEditorNew();
      } else if (key === 's' || key === 'S') {
        e.preventDefault();
        document.getElementById('tasks-search-input')?.focus();
      } else if (key === '?') {
        e.preventDefault();
        toggleShortcutsCard();
      }
      return true;
    },
  }];
}
