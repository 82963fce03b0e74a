// Clearing the tasks that match the board's filters, after a confirm that
// says plainly what will go.
import { openGenericConfirm } from '../core/modal.js';
import { errorMessage, tasksRequest, tasksShowError } from './api.js';
import { tasksReloadBoard } from './board.js';
import { taskStore } from './store.js';
import { clearFilterBody, clearWarning } from './toolbar-rules.js';

function projectName(s) {
  const p = (s.meta?.projects || []).find((x) => x && String(x.id) === String(s.filterProject));
  return p?.name ? String(p.name) : '';
}

export function tasksConfirmClear() {
  const s = taskStore.get();
  openGenericConfirm('Clear tasks?', clearWarning(s, projectName(s)), async () => {
    try {
      const json = await tasksRequest('POST', '/app/tasks/clear', clearFilterBody(taskStore.get()));
      const n = Number(json?.deleted) || 0;
      openGenericConfirm('Tasks cleared', `Deleted ${n} task(s).`, () => {});
      tasksReloadBoard();
    } catch (e) {
      tasksShowError(errorMessage(e));
    }
  });
}
