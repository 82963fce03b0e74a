// The assistant's strip on a card and in the editor: the warm-up countdown
// before it starts, or the running line while it works.
import { escapeHtml } from '../core/text.js';
import { ICONS } from './vocabulary.js';
import { formatCountdown } from './ticker.js';

// The run state the service reports: 'warming', 'running' or 'none'.
export function serviceRunState(task) {
  if (!task || !task.assignee_builtin) return 'none';
  const state = task.builtin_run_state;
  return state === 'warming' || state === 'running' ? state : 'none';
}

// The id travels in a data attribute; the inline call only names the handler.
function button(label, handler, id) {
  return `<button type="button" class="task-warmup-undo" data-task-id="${escapeHtml(id)}" onclick="${handler}(event, this.dataset.taskId)">${label}</button>`;
}

// The strip's markup for a task, '' when the assistant is not on it.
export function warmupStrip(task, now = Date.now()) {
  if (!task || !task.assignee_builtin) return '';
  const id = String(task.id ?? '');
  if (task.builtin_run_state === 'running') {
    return `<div class="task-warmup task-warmup-running"><span class="task-warmup-spinner"></span>`
      + `<span class="task-warmup-label">Corvane is working…</span>`
      + `${button('Activity', 'tasksOpenActivity', id)}${button('Stop', 'tasksStopBuiltin', id)}</div>`;
  }
  if (task.builtin_run_state === 'warming' && task.builtin_activate_at) {
    const at = Date.parse(task.builtin_activate_at);
    const left = Number.isNaN(at) ? 0 : at - now;
    const label = left > 0
      ? `Corvane starts in <span class="task-warmup-countdown" data-activate-at="${escapeHtml(task.builtin_activate_at)}">${formatCountdown(left)}</span>`
      : 'Corvane starting…';
    return `<div class="task-warmup task-warmup-pending"><i class="${ICONS.assistant}"></i>`
      + `<span class="task-warmup-label">${label}</span>`
      + `${button('Start now', 'tasksStartNow', id)}${button('Undo', 'tasksUndoWarmup', id)}</div>`;
  }
  return '';
}
