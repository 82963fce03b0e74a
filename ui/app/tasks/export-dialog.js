// The export dialog: choices taken from the filters, the save dialog, then
// the native export writing the chosen file.
import { invoke, saveDialog, errorText } from '../bridge.js';
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { tasksEnsureMeta } from './api.js';
import { assigneeFilterOptions, priorityFilterOptions, tagOptions } from './options.js';
import { renderPicker, wirePicker, setPickerValue } from './picker.js';
import { taskStore } from './store.js';
import { exportArgs, exportChoices, exportDialogOptions } from './toolbar-rules.js';
import { STATUSES } from './vocabulary.js';
import { ensureTaskStyles } from './styles.js';

const FORMATS = [
  { value: 'csv', label: 'CSV (.csv)' },
  { value: 'xlsx', label: 'Excel (.xlsx)' },
  { value: 'pdf', label: 'PDF (.pdf)' },
];

let choices = null;

export async function tasksOpenExport() {
  await tasksEnsureMeta();
  ensureTaskStyles();
  choices = exportChoices(taskStore.get());
  document.getElementById('tasks-export-overlay')?.remove();
  const el = document.createElement('div');
  el.id = 'tasks-export-overlay';
  el.className = 'task-modal-overlay';
  const statuses = STATUSES.map((s) => `<label class="task-export-status-row"><input type="checkbox" class="tasks-export-status" value="${s.key}">`
    + `<span class="task-status-dot" style="background:${s.color}"></span>${escapeHtml(s.label)}</label>`).join('');
  el.innerHTML = '<div class="task-dialog" role="dialog" aria-modal="true">'
    + '<div class="task-dialog-head"><h3>Export Tasks</h3><button type="button" class="task-icon-btn" aria-label="Close" onclick="tasksCloseExport()">×</button></div>'
    + '<div class="task-dialog-body"><div id="tasks-export-error" class="task-error hidden" role="alert"></div>'
    + '<p class="task-hint">Download the tasks matching these filters. Leave a filter unset to include everything.</p>'
    + `<label class="task-label">Format</label>${renderPicker('tasks-export-format', 'csv', FORMATS, 'Format', 'Export format')}`
    + `<label class="task-label">Status <span class="task-hint">(none selected = all statuses)</span></label><div class="task-export-statuses">${statuses}</div>`
    + '<div class="task-grid-2">'
    + `<div><label class="task-label">Priority</label>${renderPicker('tasks-export-priority', choices.priority, priorityFilterOptions(), 'All priorities', 'Priority')}</div>`
    + `<div><label class="task-label">Tag</label>${renderPicker('tasks-export-tag', choices.tag, tagOptions(), 'All tags', 'Tag')}</div>`
    + `<div><label class="task-label">Assignee</label>${renderPicker('tasks-export-assignee', choices.assignee, assigneeFilterOptions(), 'All assignees', 'Assignee')}</div>`
    + '</div><label class="task-label">Updated between</label><div class="task-export-dates">'
    + '<input type="date" id="tasks-export-from" aria-label="Updated from"><span>–</span><input type="date" id="tasks-export-to" aria-label="Updated to"></div></div>'
    + '<div class="task-dialog-foot"><span class="task-spacer"></span><button type="button" class="task-btn" onclick="tasksCloseExport()">Cancel</button>'
    + '<button type="button" id="tasks-export-go" class="task-btn task-btn-primary" onclick="tasksRunExport()"><i class="bi bi-box-arrow-up"></i> Export</button></div></div>';
  el.addEventListener('click', (e) => {
    if (e.target === el) tasksCloseExport();
  });
  document.body.appendChild(el);
  const pick = (id, key, options) => wirePicker(id, (value) => {
    choices[key] = key === 'format' ? value || 'csv' : value;
    setPickerValue(id, choices[key], options);
  });
  pick('tasks-export-format', 'format', FORMATS);
  pick('tasks-export-priority', 'priority', priorityFilterOptions());
  pick('tasks-export-tag', 'tag', tagOptions());
  pick('tasks-export-assignee', 'assignee', assigneeFilterOptions());
}

export function tasksCloseExport() {
  document.getElementById('tasks-export-overlay')?.remove();
  choices = null;
}

function showExportError(text) {
  const line = document.getElementById('tasks-export-error');
  if (!line) return;
  line.textContent = text;
  line.classList.remove('hidden');
}

export async function tasksRunExport() {
  if (!choices) return;
  const overlay = document.getElementById('tasks-export-overlay');
  const statuses = [...overlay.querySelectorAll('.tasks-export-status:checked')].map((c) => c.value);
  const args = exportArgs(choices, statuses, document.getElementById('tasks-export-from')?.value || '', document.getElementById('tasks-export-to')?.value || '');
  let destPath;
  try {
    destPath = await saveDialog(exportDialogOptions(args.format));
  } catch (e) {
    showExportError(`Could not open the save dialog: ${errorText(e)}`);
    return;
  }
  if (!destPath || typeof destPath !== 'string') return;
  const button = document.getElementById('tasks-export-go');
  const label = button.innerHTML;
  button.disabled = true;
  button.textContent = 'Exporting…';
  try {
    await invoke('export_tasks', { args: { ...args, destPath } });
    tasksCloseExport();
    showToast('Tasks exported successfully', 'success');
  } catch (e) {
    showExportError(errorText(e));
    button.disabled = false;
    button.innerHTML = label;
  }
}
