// The task editor: opening, the dialog's markup and wiring, the lock while
// the assistant runs the task, saving, the unsaved-changes guard, closing,
// refreshing, pinning and copying the id.
import { escapeHtml, relativeTime } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { callHandler } from '../core/registry.js';
import { copyToClipboard } from '../core/clipboard.js';
import { errorMessage, taskPath, tasksEnsureMeta, tasksRequest, tasksShowError, tasksSuppressEcho } from './api.js';
import { tasksBoot } from './boot.js';
import { tasksReloadBoard } from './board.js';
import { guardReopening } from './editor-guard.js';
import { clearStaleBanner } from './stale-banner.js';
import { assigneeEditorOptions, priorityOptions, projectOptions, statusOptions } from './options.js';
import { closeAllPickers, renderPicker, setPickerValue, wirePicker, wirePickerCloser } from './picker.js';
import { findTask, replaceTask, taskStore } from './store.js';
import { ensureTaskStyles } from './styles.js';
import { assigneeValueOf, editorSnapshot } from './editor-rules.js';
import { runSave } from './save-sequence.js';
import { ASSIGNEE_BUILTIN } from './vocabulary.js';
import { closeModelMenu, loadModelFavorites, modelRowMarkup, refreshModelButton } from './model-menu.js';
import { warmupStrip } from './warmup.js';
import { loadModelCatalog } from './shared.js';
import { additionalFieldsMarkup, chipAdd, chipFieldMarkup, chipInputText, clearChipInput, ensureCaches, linkCount, openAdditionalFields, scheduleTagSuggestions, setSection, voidTagSuggestions, wireChipFields } from './chips.js';
import { askMoveToTodo, askUnsaved } from './editor-dialogs.js';
import { closeShareDialog, shareButtonMarkup } from './share.js';
import { canManage } from './settings-dialog.js';
import { descRowMarkup, descText, descVisibleText, forgetDescState, wireDescTools } from './desc-tools.js';
import { loadSchedule, readScheduleForm, resetScheduleForm, runsSectionMarkup, scheduleMarkup, updateScheduleGate, wireSchedule } from './schedule.js';
import { commentsMarkup, loadComments } from './comments.js';
import { attachSectionMarkup, drawStaged, loadAttachments } from './attachments.js';
import { wireNewProject } from './new-project.js';

const COPY_MARK_MS = 1500;
const st = () => taskStore.get();
const isRunning = (task) => task?.builtin_run_state === 'running';
const hasProjects = () => Array.isArray(st().meta?.projects) && st().meta.projects.length > 0;
const projectPickerOptions = () => projectOptions({ includeNone: true, noneLabel: '— No project', sectioned: true });

// ---- open ----

export async function tasksOpenEditor(taskId = null) {
  taskStore.set({ openTaskId: taskId });
  if (!guardReopening()) clearStaleBanner();
  ensureTaskStyles();
  wirePickerCloser();
  const meta = tasksEnsureMeta();
  let task = null;
  if (taskId !== null && taskId !== undefined) {
    try {
      const json = await tasksRequest('GET', taskPath(taskId));
      task = json?.task ?? null;
      if (task?.id !== undefined && task?.id !== null) taskStore.set({ openTaskId: String(task.id) });
    } catch (e) {
      tasksShowError(errorMessage(e));
      return false;
    }
  }
  await meta;
  renderEditor(task);
  if (task) loadComments(task.id);
  return true;
}

// ---- render ----

function resetState(task) {
  voidTagSuggestions();
  const copy = (v) => (Array.isArray(v) ? v.map((x) => (x && typeof x === 'object' ? { ...x } : x)) : []);
  taskStore.set({
    modalTags: copy(task?.tags).map((t) => String(t).toLowerCase()),
    modalRepos: copy(task?.repositories).map(String),
    modalAssociations: copy(task?.associated_tasks).map((a) => ({ id: String(a.id ?? a), title: a.title ?? '', status: a.status ?? '' })),
    modalPages: copy(task?.associated_pages),
    modalRunbooks: copy(task?.runbooks),
    modalPendingAttachments: [],
    modalStatus: task?.status || 'todo',
    modalPriority: task?.priority || 'none',
    modalAssignee: assigneeValueOf(task),
    modalBuiltinModel: task?.builtin_model || '',
    modalScheduleKind: 'none',
    modalScheduleOnComplete: 'verify',
    modalProject: task?.project?.id !== undefined && task?.project?.id !== null ? String(task.project.id) : '',
  });
}

function headerMarkup(task, fromRunbook) {
  const s = st();
  let left = '';
  if (!task && fromRunbook) left += '<button type="button" id="tasks-runbook-back-btn" class="task-icon-btn" title="Back to Add task" aria-label="Back to Add task"><i class="bi bi-arrow-left"></i></button>';
  left += `<h3 class="task-modal-title">${task ? 'Edit Task' : 'New Task'}</h3>`;
  if (task) {
    const id = escapeHtml(task.id);
    left += `<code class="task-modal-id" title="Click to copy: ${id}" onclick="tasksCopyTaskId(this.dataset.id)" data-id="${id}">${id}</code>`
      + `<button type="button" id="tasks-copy-id-btn" class="task-icon-btn" title="Copy task ID" aria-label="Copy task ID" onclick="tasksCopyTaskId(this.dataset.id)" data-id="${id}"><i class="bi bi-clipboard"></i></button>`;
    if (task.created_at) {
      const when = new Date(task.created_at);
      left += `<span class="task-modal-created" title="${escapeHtml(when.toLocaleString())}" data-iso="${escapeHtml(task.created_at)}" data-abs="0" role="button" tabindex="0" onclick="tasksToggleCreated(this)">Created ${escapeHtml(relativeTime(task.created_at))}</span>`;
    }
  }
  let right = '';
  if (task && canManage()) right += shareButtonMarkup(task);
  if (task) {
    right += '<button type="button" id="tasks-modal-refresh-btn" class="task-icon-btn" title="Refresh from server" aria-label="Refresh task" onclick="tasksRefreshOpenTask()"><i class="bi bi-arrow-clockwise"></i></button>'
      + `<button type="button" id="tasks-modal-duplicate-btn" class="task-icon-btn" title="Duplicate task" aria-label="Duplicate task" onclick="tasksDuplicateFromEditor(this.dataset.id)" data-id="${escapeHtml(task.id)}"><i class="bi bi-copy"></i></button>`;
  }
  right += `<button type="button" id="tasks-modal-expand-btn" class="task-icon-btn" title="${s.modalExpanded ? 'Collapse' : 'Expand'}" aria-label="${s.modalExpanded ? 'Collapse modal' : 'Expand modal'}" onclick="tasksToggleModalExpand()"><i class="bi ${s.modalExpanded ? 'bi-fullscreen-exit' : 'bi-arrows-fullscreen'}"></i></button>`;
  if (task) right += pinButtonMarkup(task.pinned === true);
  right += '<button type="button" class="task-icon-btn task-modal-close" aria-label="Close" onclick="tasksRequestCloseEditor()">×</button>';
  return `<div class="task-modal-head"><div class="task-modal-head-left">${left}</div><div class="task-modal-head-right">${right}</div></div>`;
}

function pinButtonMarkup(pinned) {
  return `<button type="button" id="tasks-pin-btn" class="task-icon-btn${pinned ? ' task-pin-active' : ''}" title="${pinned ? 'Pinned to top — click to unpin' : 'Pin to top of column'}" aria-label="Pin task" onclick="tasksTogglePin()"><i class="bi ${pinned ? 'bi-pin-angle-fill' : 'bi-pin-angle'}"></i></button>`;
}

function bodyMarkup(task) {
  const s = st();
  const running = isRunning(task);
  const github = s.meta?.github?.connected === true || s.meta?.github?.status === 'connected';
  return '<div class="task-modal-body">'
    + '<div id="tasks-edit-error" class="task-error hidden" role="alert"></div>'
    + (running ? '<div class="task-warmup task-warmup-running task-lock-banner"><span class="task-warmup-spinner"></span><span>Corvane is working on this task — fields are locked. Stop it to make changes.</span><button type="button" class="task-btn" onclick="tasksStopBuiltin(event, this.dataset.id)" data-id="${escapeHtml(task.id)}">Stop</button></div>' : '')
    + `<label class="task-label" for="tasks-edit-title">Title</label><input type="text" id="tasks-edit-title" class="task-input" maxlength="1000" placeholder="What do you want to accomplish?" value="${escapeHtml(task?.title ?? '')}">`
    + descRowMarkup(task)
    + '<div class="task-grid-2">'
    + `<div><label class="task-label">Status</label>${renderPicker('tasks-edit-status', s.modalStatus, statusOptions(), 'Status', 'Status')}</div>`
    + `<div><label class="task-label">Priority</label>${renderPicker('tasks-edit-priority', s.modalPriority, priorityOptions(), 'Priority', 'Priority')}</div>`
    + `<div><label class="task-label">Assignee</label>${renderPicker('tasks-edit-assignee', s.modalAssignee, assigneeEditorOptions(), '— Unassigned', 'Assignee')}</div>`
    + '</div>'
    + modelRowMarkup(s.modalAssignee === ASSIGNEE_BUILTIN).replace('<button type="button" id="tasks-model-btn"',
      `<label class="task-label">Model <span class="task-hint">(which model Corvane uses; blank = server default)</span></label><button type="button" id="tasks-model-btn"${running ? ' disabled' : ''}`)
    + `<div id="tasks-modal-warmup-slot">${task ? warmupStrip(task) : ''}</div>`
    + `<label class="task-label">Project <span class="task-hint">(file this task under a project)</span></label><div class="task-project-row"><div id="tasks-edit-project-slot">${renderPicker('tasks-edit-project', s.modalProject, projectPickerOptions(), '— No project', 'Project')}</div>`
    + '<button type="button" id="tasks-edit-project-new" class="task-btn"><i class="bi bi-plus-lg"></i> New</button></div>'
    + `<label class="task-label" for="tasks-edit-tags-input">Tags <span class="task-hint">(press comma or Enter to add a chip)</span></label>${chipFieldMarkup('tags')}`
    + '<div id="tasks-edit-tags-suggested" class="task-tags-suggested" hidden></div>'
    + (github ? `<label class="task-label" for="tasks-edit-repos-input">GitHub repositories <span class="task-hint">(pick repos to give the agent code context)</span></label>${chipFieldMarkup('repos')}` : '')
    + attachSectionMarkup(task ? task.id : null)
    + additionalFieldsMarkup(scheduleMarkup())
    + runsSectionMarkup()
    + (task ? commentsMarkup(task.id) : '')
    + '</div>';
}

function footerMarkup(task, fromRunbook) {
  const running = isRunning(task);
  let out = '<div class="task-modal-foot">';
  if (task && !running) out += `<button type="button" class="task-btn task-btn-danger" onclick="tasksDeleteFromEditor(this.dataset.id)" data-id="${escapeHtml(task.id)}">Delete</button>`;
  out += '<span class="task-spacer"></span>';
  if (!task && fromRunbook) out += '<button type="button" id="tasks-runbook-back-footer" class="task-btn"><i class="bi bi-arrow-left"></i> Back</button>';
  else out += `<button type="button" class="task-btn" onclick="tasksRequestCloseEditor()">${running ? 'Close' : 'Cancel'}</button>`;
  if (running) out += `<button type="button" class="task-btn task-btn-danger" onclick="tasksStopBuiltin(event, this.dataset.id)" data-id="${escapeHtml(task.id)}">Stop Corvane</button>`;
  else {
    const word = task ? 'Save' : 'Create';
    out += `<button type="button" id="tasks-save-btn" class="task-btn task-btn-primary" data-default-label="${word}" data-id="${escapeHtml(task?.id ?? '')}" onclick="tasksSaveFromEditor(this.dataset.id || null)">${word}</button>`;
  }
  return `${out}</div>`;
}

export function renderEditor(task) {
  ensureTaskStyles();
  resetState(task);
  const fromRunbook = st().pendingRunbookReturn !== null;
  document.getElementById('tasks-modal-overlay')?.remove();
  const overlay = document.createElement('div');
  overlay.id = 'tasks-modal-overlay';
  overlay.className = 'task-modal-overlay';
  overlay.style.zIndex = fromRunbook ? '100050' : '9999';
  overlay.innerHTML = `<div class="task-modal${st().modalExpanded ? ' task-modal-expanded' : ''}" role="dialog" aria-modal="true">`
    + headerMarkup(task, fromRunbook) + bodyMarkup(task) + footerMarkup(task, fromRunbook) + '</div>';
  overlay.addEventListener('click', (e) => {
    if (e.target === overlay) tasksRequestCloseEditor();
  });
  document.body.appendChild(overlay);
  taskStore.set({ modalTask: task, modalInitial: null });
  wireEditor(task);
  taskStore.set({ modalInitial: snapshot() });
}

function wireEditor(task) {
  const running = isRunning(task);
  for (const id of ['tasks-runbook-back-btn', 'tasks-runbook-back-footer']) document.getElementById(id)?.addEventListener('click', () => tasksRequestCloseEditor());
  wirePicker('tasks-edit-status', (v) => { taskStore.set({ modalStatus: v }); setPickerValue('tasks-edit-status', v, statusOptions()); });
  wirePicker('tasks-edit-priority', (v) => { taskStore.set({ modalPriority: v }); setPickerValue('tasks-edit-priority', v, priorityOptions()); });
  wirePicker('tasks-edit-assignee', (v) => {
    taskStore.set({ modalAssignee: v });
    setPickerValue('tasks-edit-assignee', v, assigneeEditorOptions());
    assigneeChanged(v);
  });
  wirePicker('tasks-edit-project', (v) => { taskStore.set({ modalProject: v }); setPickerValue('tasks-edit-project', v, projectPickerOptions()); });
  wireNewProject(document.getElementById('tasks-edit-project-new'), (project) => {
    taskStore.set({ modalProject: String(project.id) });
    const slot = document.getElementById('tasks-edit-project-slot');
    if (slot) slot.innerHTML = renderPicker('tasks-edit-project', String(project.id), projectPickerOptions(), '— No project', 'Project');
    wirePicker('tasks-edit-project', (v) => { taskStore.set({ modalProject: v }); setPickerValue('tasks-edit-project', v, projectPickerOptions()); });
  });
  refreshModelButton();
  if (st().modalAssignee === ASSIGNEE_BUILTIN) loadAssistantModels();
  wireChipFields();
  ensureCaches();
  const title = document.getElementById('tasks-edit-title');
  const suggest = () => scheduleTagSuggestions(() => title?.value, descVisibleText);
  title?.addEventListener('blur', suggest);
  wireDescTools({ onBlur: suggest, text: task?.description ?? '' });
  document.getElementById('tasks-attach-toggle')?.addEventListener('click', () => setSection('tasks-attach-toggle', 'tasks-attach-collapse'));
  document.getElementById('tasks-addl-toggle')?.addEventListener('click', () => setSection('tasks-addl-toggle', 'tasks-addl-collapse'));
  if (task) loadAttachments(task.id);
  else drawStaged();
  if (linkCount() > 0) openAdditionalFields(true);
  wireSchedule();
  if (task) loadSchedule(task.id);
  else resetScheduleForm();
  if (!task) setTimeout(() => document.getElementById('tasks-edit-title')?.focus(), 50);
  if (running) lockFields();
}

function loadAssistantModels() {
  loadModelFavorites();
  loadModelCatalog().then(() => refreshModelButton());
}

function assigneeChanged(value) {
  const row = document.getElementById('tasks-model-row');
  row?.classList.toggle('hidden', value !== ASSIGNEE_BUILTIN);
  if (value === ASSIGNEE_BUILTIN) loadAssistantModels();
  else closeModelMenu();
  updateScheduleGate();
}

function lockFields() {
  const root = document.getElementById('tasks-modal-overlay');
  for (const input of root.querySelectorAll('#tasks-edit-title, .task-chip-field')) input.disabled = true;
  const dim = (el) => { if (el) { el.style.opacity = '0.55'; el.style.pointerEvents = 'none'; } };
  const desc = document.getElementById('tasks-edit-desc');
  if (desc) { desc.contentEditable = 'false'; dim(desc); }
  for (const id of ['tasks-edit-status', 'tasks-edit-priority', 'tasks-edit-assignee', 'tasks-edit-project']) dim(document.getElementById(id));
  dim(root.querySelector('.task-desc-tools'));
  const md = document.getElementById('tasks-desc-md-toggle');
  if (md) md.disabled = true;
}

// ---- snapshot and unsaved edits ----

function snapshot() {
  const s = st();
  return editorSnapshot({
    title: document.getElementById('tasks-edit-title')?.value ?? '',
    desc: descText(),
    status: s.modalStatus, priority: s.modalPriority, assignee: s.modalAssignee, project: s.modalProject,
    tags: s.modalTags, repos: s.modalRepos, assoc: s.modalAssociations, staged: s.modalPendingAttachments,
    pendingTag: chipInputText('tags'), pendingRepo: chipInputText('repos'), pendingAssoc: chipInputText('assoc'),
  });
}

export function hasUnsavedEdits() {
  const initial = st().modalInitial;
  return initial !== null && document.getElementById('tasks-modal-overlay') !== null && snapshot() !== initial;
}

// ---- save ----

function setSaving(on) {
  const btn = document.getElementById('tasks-save-btn');
  if (!btn) return;
  btn.disabled = on;
  btn.innerHTML = on ? '<span class="task-warmup-spinner"></span><span class="visually-hidden">Saving…</span>' : escapeHtml(btn.dataset.defaultLabel || 'Save');
}

export async function tasksSaveFromEditor(taskId = null, { closeAfter = false } = {}) {
  const line = document.getElementById('tasks-edit-error');
  line?.classList.add('hidden');
  const leftTag = chipInputText('tags');
  if (leftTag.trim()) {
    chipAdd.tag(leftTag, { focus: false });
    clearChipInput('tags');
  }
  const leftAssoc = chipInputText('assoc');
  if (leftAssoc.trim() && chipAdd.taskCode(leftAssoc)) clearChipInput('assoc');
  const s = st();
  const form = {
    taskId, title: document.getElementById('tasks-edit-title')?.value ?? '', desc: descText(),
    status: s.modalStatus, priority: s.modalPriority, assignee: s.modalAssignee, builtinModel: s.modalBuiltinModel,
    project: s.modalProject, tags: s.modalTags, repos: s.modalRepos, assoc: s.modalAssociations,
    pages: s.modalPages, runbooks: s.modalRunbooks, staged: s.modalPendingAttachments,
    schedule: readScheduleForm(),
  };
  if (!form.title.trim() || form.schedule?.error) {
    tasksShowError(!form.title.trim() ? 'Title is required.' : form.schedule.error);
    return false;
  }
  setSaving(true);
  const result = await runSave(form, {
    request: (method, path, body) => tasksRequest(method, path, body),
    askMoveToTodo,
    suppressEcho: () => tasksSuppressEcho(),
  }, { hasProjects: hasProjects() });
  if (result.status && result.status !== s.modalStatus) taskStore.set({ modalStatus: result.status });
  if (!result.ok) {
    tasksShowError(result.error);
    setSaving(false);
    return false;
  }
  if (!result.created) setSaving(false);
  for (const w of result.warnings) showToast(w, 'warn', { duration: 8000 });
  const back = st().pendingRunbookReturn;
  taskStore.set({ pendingRunbookReturn: null });
  await tasksBoot().catch(() => {});
  if (result.created && back) {
    showToast('Task created', 'success');
    tasksCloseEditor();
    callHandler('runbooksOpenFromNav', back.runbookId, result.taskId);
    return true;
  }
  if (closeAfter) {
    tasksCloseEditor();
    return true;
  }
  if (!result.created) {
    const entry = findTask(result.taskId);
    const slot = document.getElementById('tasks-modal-warmup-slot');
    if (slot && entry) slot.innerHTML = warmupStrip(entry);
    taskStore.set({ modalInitial: snapshot() });
  } else if (result.taskId !== null) {
    await tasksOpenEditor(result.taskId);
  } else {
    tasksCloseEditor();
  }
  return true;
}

// ---- close and the guard ----

export function tasksCloseEditor() {
  forgetDescState();
  document.getElementById('tasks-modal-overlay')?.remove();
  closeShareDialog();
  closeModelMenu();
  voidTagSuggestions();
  taskStore.set({
    openTaskId: null, modalTags: [], modalRepos: [], modalAssociations: [], modalPages: [], modalRunbooks: [],
    modalPendingAttachments: [], modalStatus: 'todo', modalPriority: 'none', modalAssignee: '', modalBuiltinModel: '',
    modalExpanded: false, modalTask: null, modalInitial: null, pendingRunbookReturn: null,
  });
  clearStaleBanner();
}

function returnToRunbook() {
  const back = st().pendingRunbookReturn;
  taskStore.set({ pendingRunbookReturn: null });
  tasksCloseEditor();
  callHandler('runbooksOpenFromNav', back.runbookId);
}

const closeOrReturn = () => (st().pendingRunbookReturn ? returnToRunbook() : tasksCloseEditor());

export async function tasksRequestCloseEditor() {
  if (!hasUnsavedEdits()) return closeOrReturn();
  const answer = await askUnsaved();
  if (answer === 'discard') closeOrReturn();
  else if (answer === 'save') {
    const id = st().modalTask?.id ?? null;
    await tasksSaveFromEditor(id === null ? null : String(id), { closeAfter: true });
  }
  return undefined;
}

// Opens a new task whose save returns to the runbook it came from.
export async function tasksOpenEditorForRunbook(runbookId) {
  taskStore.set({ pendingRunbookReturn: { runbookId } });
  const opened = await tasksOpenEditor(null).catch(() => false);
  if (opened === false) {
    taskStore.set({ pendingRunbookReturn: null });
    console.warn('[BF] [tasksNewForRunbook] failed to open editor');
    callHandler('runbooksOpenFromNav', runbookId);
  }
}

// ---- header actions ----

export async function tasksRefreshOpenTask() {
  const btn = document.getElementById('tasks-modal-refresh-btn');
  if (btn) { btn.disabled = true; btn.querySelector('i')?.classList.add('task-spin'); }
  try {
    const id = st().openTaskId;
    const ok = await tasksOpenEditor(id);
    if (ok) clearStaleBanner();
  } catch (e) {
    tasksShowError(errorMessage(e) || 'Failed to refresh task');
  } finally {
    const fresh = document.getElementById('tasks-modal-refresh-btn');
    if (fresh) { fresh.disabled = false; fresh.querySelector('i')?.classList.remove('task-spin'); }
  }
}

export function tasksToggleModalExpand() {
  const expanded = !st().modalExpanded;
  taskStore.set({ modalExpanded: expanded });
  document.querySelector('#tasks-modal-overlay .task-modal')?.classList.toggle('task-modal-expanded', expanded);
  const btn = document.getElementById('tasks-modal-expand-btn');
  if (btn) {
    btn.title = expanded ? 'Collapse' : 'Expand';
    btn.setAttribute('aria-label', expanded ? 'Collapse modal' : 'Expand modal');
    btn.innerHTML = `<i class="bi ${expanded ? 'bi-fullscreen-exit' : 'bi-arrows-fullscreen'}"></i>`;
  }
  closeAllPickers();
}

export async function tasksTogglePin() {
  const id = st().openTaskId;
  const entry = findTask(id);
  const next = !(entry?.pinned ?? st().modalTask?.pinned ?? false);
  const btn = document.getElementById('tasks-pin-btn');
  if (btn) btn.disabled = true;
  try {
    const json = await tasksRequest('PUT', taskPath(id), { pinned: next });
    const pinned = typeof json?.task?.pinned === 'boolean' ? json.task.pinned : next;
    if (entry) replaceTask({ ...entry, pinned });
    const fresh = document.getElementById('tasks-pin-btn');
    if (fresh) fresh.outerHTML = pinButtonMarkup(pinned);
    tasksSuppressEcho();
    tasksReloadBoard();
  } catch (e) {
    tasksShowError(errorMessage(e));
  } finally {
    const fresh = document.getElementById('tasks-pin-btn');
    if (fresh) fresh.disabled = false;
  }
}

export async function tasksCopyTaskId(id) {
  const btn = document.getElementById('tasks-copy-id-btn');
  const ok = await copyToClipboard(String(id ?? ''));
  if (!btn) return;
  const former = btn.title || 'Copy task ID';
  btn.innerHTML = ok ? '<i class="bi bi-check-lg" style="color:var(--success)"></i>' : '<i class="bi bi-x-lg" style="color:var(--danger)"></i>';
  btn.title = ok ? `Copied: ${id}` : 'Could not copy';
  setTimeout(() => {
    btn.innerHTML = '<i class="bi bi-clipboard" style="color:var(--text-muted)"></i>';
    btn.title = former;
  }, COPY_MARK_MS);
}

export function tasksToggleCreated(label) {
  if (!label) return;
  const abs = label.getAttribute('data-abs') !== '1';
  label.setAttribute('data-abs', abs ? '1' : '0');
  const iso = label.getAttribute('data-iso');
  label.textContent = `Created ${abs ? new Date(iso).toLocaleString() : relativeTime(iso)}`;
}

// While the editor holds unsaved edits, leaving the page asks first.
let leaveGuard = false;
export function wireLeaveGuard() {
  if (leaveGuard) return;
  leaveGuard = true;
  window.addEventListener('beforeunload', (e) => {
    if (hasUnsavedEdits()) {
      e.preventDefault();
      e.returnValue = '';
    }
  });
}
