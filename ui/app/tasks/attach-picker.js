// The "Attach files" picker: files already in the store, or new ones
// uploaded from disk, attached to the task (or staged for a new one).
import { invoke, openDialog, errorText } from '../bridge.js';
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { fileIconClass } from '../core/file-icons.js';
import { errorMessage, taskPath, tasksRequest, tasksSuppressEcho } from './api.js';
import { tasksReloadBoard } from './board.js';
import { taskStore } from './store.js';
import { drawnAttachments, loadAttachments, stageFiles } from './attachments.js';
import { alreadyText, busyText, failedUploadText, freePlaces, limitText, onlyMoreText, pathsThatFit, uploadedWithId } from './attach-rules.js';
import { ensureTaskStyles } from './styles.js';

const SEARCH_DELAY_MS = 250;
const $ = (id) => document.getElementById(id);
let state = null;

const fresh = (target) => ({ target, selected: [], busy: false, files: [], seen: new Map(), timer: null });
const taken = () => (state.target === null ? taskStore.get().modalPendingAttachments.length : drawnAttachments.size);

export function tasksOpenAttachPicker(taskId = null) {
  ensureTaskStyles();
  state = fresh(taskId === null || taskId === undefined || taskId === '' ? null : String(taskId));
  document.getElementById('tasks-attach-picker-overlay')?.remove();
  const el = document.createElement('div');
  el.id = 'tasks-attach-picker-overlay';
  el.className = 'task-modal-overlay task-attach-picker-overlay';
  el.style.zIndex = '10000';
  el.innerHTML = '<div class="task-dialog" role="dialog" aria-modal="true"><div class="task-dialog-head"><h3>Attach files</h3><button type="button" class="task-icon-btn" aria-label="Close" onclick="tasksCloseAttachPicker()">×</button></div>'
    + '<div class="task-dialog-body"><div class="task-attach-picker-bar"><input type="search" id="tasks-attach-search" class="task-input" placeholder="Search your Files…">'
    + '<button type="button" class="task-btn" onclick="tasksUploadAndAttach()"><i class="bi bi-upload"></i> Upload new</button></div>'
    + '<div id="tasks-attach-picker-list" class="task-attach-picker-list">Loading…</div></div>'
    + '<div class="task-dialog-foot"><span class="task-spacer"></span><button type="button" class="task-btn" onclick="tasksCloseAttachPicker()">Cancel</button>'
    + '<button type="button" id="tasks-attach-confirm-btn" class="task-btn task-btn-primary" onclick="tasksAttachConfirm()" disabled><span id="tasks-attach-confirm-label">Attach</span></button></div></div>';
  el.addEventListener('click', (e) => {
    if (e.target === el && !state?.busy) tasksCloseAttachPicker();
  });
  document.body.appendChild(el);
  const search = $('tasks-attach-search');
  search.addEventListener('input', () => {
    clearTimeout(state.timer);
    state.timer = setTimeout(() => listFiles(search.value.trim()), SEARCH_DELAY_MS);
  });
  search.focus();
  return listFiles('');
}

export function tasksCloseAttachPicker() {
  if (state) clearTimeout(state.timer);
  state = null;
  document.getElementById('tasks-attach-picker-overlay')?.remove();
}

function updateConfirm() {
  const btn = $('tasks-attach-confirm-btn');
  if (!btn || !state) return;
  btn.disabled = state.busy || state.selected.length === 0;
  $('tasks-attach-confirm-label').textContent = state.selected.length ? `Attach ${state.selected.length}` : 'Attach';
}

function drawList() {
  const list = $('tasks-attach-picker-list');
  if (!list || !state) return;
  if (!state.files.length) {
    list.textContent = 'No files found. Upload one above, or add files in the Files area first.';
  } else {
    list.innerHTML = state.files.map((f) => {
      const id = String(f.id);
      const on = state.selected.includes(id);
      const name = escapeHtml(f.filename ?? '');
      return `<button type="button" class="task-attach-pick-row${on ? ' is-selected' : ''}" aria-pressed="${on}" onclick="tasksAttachToggle(this.dataset.id)" data-id="${escapeHtml(id)}">`
        + `<i class="bi ${on ? 'bi-check-square-fill' : 'bi-square'}"></i><i class="bi ${escapeHtml(fileIconClass(f.mime_type))}"></i>`
        + `<span class="task-attach-name" title="${name}">${name}</span><span class="task-muted">${escapeHtml(f.file_size_formatted ?? '')}</span></button>`;
    }).join('');
  }
  updateConfirm();
}

async function listFiles(text) {
  if (!state || state.busy) return;
  const mine = state;
  try {
    const result = await invoke('list_vaultry_files', { q: text || null, limit: 50 });
    if (state !== mine) return;
    state.files = Array.isArray(result?.files) ? result.files : [];
    for (const f of state.files) state.seen.set(String(f.id), f);
    drawList();
  } catch (e) {
    if (state !== mine) return;
    const list = $('tasks-attach-picker-list');
    if (list) list.textContent = `Could not load your Files: ${errorText(e)}`;
  }
}

export function tasksAttachToggle(fileId) {
  if (!state || state.busy) return;
  const id = String(fileId);
  if (state.selected.includes(id)) state.selected = state.selected.filter((x) => x !== id);
  else if (state.selected.length >= freePlaces(taken())) showToast(limitText(), 'warn');
  else state.selected = [...state.selected, id];
  drawList();
}

// Attaches store files one by one to the target task; answers how many were
// already there and the failure messages.
async function attachAll(taskId, fileIds, source) {
  let already = 0;
  const failures = [];
  for (const fileId of fileIds) {
    try {
      const json = await tasksRequest('POST', `${taskPath(taskId)}/attachments`, { fileId, source });
      if (json?.already_attached) already += 1;
    } catch (e) {
      failures.push(errorMessage(e));
    }
    tasksSuppressEcho();
  }
  return { already, failures };
}

async function finish(target, files, source) {
  let outcome = { already: 0, failures: [] };
  if (target !== null) {
    outcome = await attachAll(target, files.map((f) => String(f.id)), source);
    tasksCloseAttachPicker();
    await loadAttachments(target);
    tasksReloadBoard();
  } else {
    tasksCloseAttachPicker();
    stageFiles(files, source);
  }
  if (outcome.already) showToast(alreadyText(outcome.already), 'warn');
  if (outcome.failures.length) showToast(outcome.failures[0], 'error');
}

function setBusy(text) {
  state.busy = true;
  const list = $('tasks-attach-picker-list');
  if (list) list.textContent = text;
  updateConfirm();
}

function recover(e, lead = '') {
  showToast(`${lead}${errorText(e)}`, 'error');
  if (!state) return;
  state.busy = false;
  listFiles($('tasks-attach-search')?.value.trim() ?? '');
}

export async function tasksAttachConfirm() {
  if (!state || state.busy || !state.selected.length) return;
  const files = state.selected.map((id) => state.seen.get(id) ?? { id });
  setBusy(busyText('Attaching', files.length));
  try {
    await finish(state.target, files, 'picker');
  } catch (e) {
    recover(e);
  }
}

export async function tasksUploadAndAttach() {
  if (!state || state.busy) return;
  let chosen;
  try {
    chosen = await openDialog({ multiple: true, directory: false });
  } catch {
    return;
  }
  if (!chosen || !state) return;
  const free = freePlaces(taken());
  if (free === 0) {
    showToast(limitText(), 'warn');
    return;
  }
  const { paths, cut } = pathsThatFit(chosen, free);
  if (!paths.length) return;
  if (cut) showToast(onlyMoreText(free), 'warn');
  setBusy(busyText('Uploading', paths.length));
  try {
    const result = await invoke('upload_to_vaultry', { paths });
    const uploaded = uploadedWithId(result?.uploaded);
    const failed = (Array.isArray(result?.failed) ? result.failed : []).length + (Array.isArray(result?.uploaded) ? result.uploaded.length - uploaded.length : 0);
    if (!uploaded.length) throw new Error(result?.failed?.[0]?.error || 'Upload failed.');
    if (failed) showToast(failedUploadText(failed), 'warn');
    await finish(state.target, uploaded, 'upload');
  } catch (e) {
    recover(e, 'Upload failed: ');
  }
}
