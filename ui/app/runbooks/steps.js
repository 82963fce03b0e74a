// The steps list of a runbook's detail: drag to reorder, a model per step,
// the "must complete" flag, removal, and opening the step's task.
import Sortable from 'sortablejs';
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { runbooksRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { switchPanel } from '../shell/panels.js';
import { runbookStore, shownRunbookId, encodeId } from './store.js';
import { modelButtonLabel } from './model-menu.js';
import { infoButton } from './info.js';

const errorText = (e) => e?.message || String(e ?? '');

export function stepsMarkup(detail) {
  const steps = Array.isArray(detail?.steps) ? detail.steps : [];
  if (!steps.length) return '<p class="text-muted">No tasks yet. Add tasks to build the sequence.</p>';
  return steps.map((st, i) => `<div class="rbk-step-row" data-rbk-step="${esc(st.id)}" data-rbk-task="${esc(st.task_id)}">
    <span class="rbk-drag" title="Drag to reorder"><i class="bi bi-grip-vertical"></i></span>
    <span class="rbk-step-pos">${i + 1}</span>
    <button type="button" class="rbk-step-title" data-rbk-open-task="${esc(st.task_id)}">${esc(st.title || st.task_id)}${st.status ? ` <span class="rbk-step-status">${esc(st.status)}</span>` : ''}</button>
    <button type="button" class="rbk-model-btn" title="Model this step runs under (blank = inherit the task / team default)" data-rbk-step-model="${esc(st.id)}">${modelButtonLabel(st.builtin_model)}</button>
    <label class="rbk-must"><input type="checkbox" data-rbk-must="${esc(st.id)}"${st.must_complete ? ' checked' : ''}> must complete</label>
    ${infoButton('must-complete', 'What does must complete mean?')}
    <button type="button" class="rbk-icon-btn rbk-remove" title="Remove from runbook" data-rbk-remove="${esc(st.task_id)}">×</button>
  </div>`).join('');
}

// Takes the steps the service answered and redraws the list and the header.
export function acceptSteps(steps, redraw) {
  const s = runbookStore.get();
  if (!s.current || !Array.isArray(steps)) return;
  runbookStore.set({ current: { ...s.current, steps } });
  redraw();
}

// Recreated after every render of the steps.
export function wireSortable(redraw, reload) {
  const s = runbookStore.get();
  s.sortable?.destroy?.();
  const list = document.getElementById('rbk-steps');
  if (!list || !list.querySelector('[data-rbk-step]')) {
    runbookStore.set({ sortable: null });
    return;
  }
  const sortable = Sortable.create(list, {
    handle: '.rbk-drag',
    animation: 150,
    ghostClass: 'sortable-ghost',
    onEnd: () => reorder(list, redraw, reload),
  });
  runbookStore.set({ sortable });
}

async function reorder(list, redraw, reload) {
  const id = shownRunbookId();
  if (!id) return;
  const order = [...list.querySelectorAll('[data-rbk-step]')].map((el) => el.getAttribute('data-rbk-step'));
  const before = (runbookStore.get().current.steps || []).map((st) => String(st.id));
  if (order.join('\n') === before.join('\n')) return;
  [...list.querySelectorAll('.rbk-step-pos')].forEach((el, i) => { el.textContent = String(i + 1); });
  try {
    const data = await runbooksRequest('POST', `/app/runbooks/${encodeId(id)}/reorder`, { order });
    if (shownRunbookId() !== id || !Array.isArray(data?.steps)) return;
    // Kept without a redraw: the rows are already where the user put them.
    runbookStore.set({ current: { ...runbookStore.get().current, steps: data.steps } });
    [...list.querySelectorAll('.rbk-step-pos')].forEach((el, i) => { el.textContent = String(i + 1); });
  } catch (e) {
    showToast(errorText(e), 'error');
    reload(id);
  }
}

export async function setMustComplete(box, redraw) {
  const id = shownRunbookId();
  if (!id) return;
  const stepId = box.getAttribute('data-rbk-must');
  const wanted = box.checked;
  try {
    const data = await runbooksRequest('PUT', `/app/runbooks/${encodeId(id)}/tasks/${encodeId(stepId)}`, { mustComplete: wanted });
    if (shownRunbookId() === id) acceptSteps(data?.steps, redraw);
  } catch (e) {
    box.checked = !wanted;
    showToast(errorText(e), 'error');
  }
}

export async function removeStep(button, redraw) {
  const id = shownRunbookId();
  if (!id) return;
  const row = button.closest('[data-rbk-step]');
  const taskId = button.getAttribute('data-rbk-remove');
  const was = button.innerHTML;
  button.innerHTML = '<span class="rbk-spinner"></span>';
  row?.classList.add('rbk-step-removing');
  try {
    const data = await runbooksRequest('DELETE', `/app/runbooks/${encodeId(id)}/tasks/${encodeId(taskId)}`);
    if (shownRunbookId() === id) acceptSteps(data?.steps, redraw);
  } catch (e) {
    button.innerHTML = was;
    row?.classList.remove('rbk-step-removing');
    showToast(errorText(e), 'error');
  }
}

export async function setStepModel(stepId, model, redraw) {
  const id = shownRunbookId();
  if (!id) return;
  try {
    const data = await runbooksRequest('PUT', `/app/runbooks/${encodeId(id)}/tasks/${encodeId(stepId)}`, { builtinModel: model || '' });
    if (shownRunbookId() === id) acceptSteps(data?.steps, redraw);
  } catch (e) {
    showToast(errorText(e), 'error');
  }
}

// The task opens once the board has loaded, not after a guessed delay.
export function openStepTask(taskId) {
  return switchPanel('tasks').then(() => callHandler('tasksOpenEditor', taskId));
}
