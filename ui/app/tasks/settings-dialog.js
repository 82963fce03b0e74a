// The task settings dialog: the project-badge preference, the team's tags
// with their usage, the public links, and the way to clear tasks.
import { escapeHtml } from '../core/text.js';
import { webHref } from './editor-rules.js';
import { openGenericConfirm } from '../core/modal.js';
import { writeSetting } from '../core/storage.js';
import { copyToClipboard } from '../core/clipboard.js';
import { errorMessage, taskPath, tasksEnsureMeta, tasksRequest, tasksShowError } from './api.js';
import { tasksBoot } from './boot.js';
import { tasksReloadBoard, tasksRenderPanel } from './board.js';
import { tasksConfirmClear } from './clear-tasks.js';
import { taskStore } from './store.js';
import { ensureTaskStyles } from './styles.js';
import { countLabel } from './toolbar-rules.js';

const COPY_MARK_MS = 1500;
export const canManage = (meta = taskStore.get().meta) => meta?.team_role === 'owner' || meta?.team_role === 'builder';

export function tasksOpenSettings() {
  ensureTaskStyles();
  document.getElementById('tasks-settings-overlay')?.remove();
  const el = document.createElement('div');
  el.id = 'tasks-settings-overlay';
  el.className = 'task-modal-overlay';
  const badge = taskStore.get().showProjectBadge;
  el.innerHTML = '<div class="task-dialog task-dialog-narrow" role="dialog" aria-modal="true">'
    + '<div class="task-dialog-head"><h3>Task Settings</h3><button type="button" class="task-icon-btn" aria-label="Close" onclick="tasksCloseSettings()">×</button></div>'
    + '<div class="task-dialog-body">'
    + '<h4 class="task-section-title">Board display</h4><p class="task-hint">Preferences for how task cards look on this device. Applied immediately.</p>'
    + `<label class="task-check"><input type="checkbox" id="tasks-set-show-project"${badge ? ' checked' : ''}> Show project badge on task cards</label>`
    + '<h4 class="task-section-title">Tags</h4><p class="task-hint">Tags applied to tasks across your team. Usage counts help you spot duplicate or unused tags to clean up.</p>'
    + '<div id="tasks-settings-tags" class="task-settings-list">Loading tags…</div>'
    + '<div id="tasks-settings-shares-section" style="display:none"><h4 class="task-section-title">Shared tasks</h4>'
    + '<p class="task-hint">Tasks with a public link. Anyone holding a link can view them without signing in. Revoke a link here to stop sharing it immediately.</p>'
    + '<div id="tasks-settings-shares" class="task-settings-list">Loading…</div>'
    + '<button type="button" id="tasks-shares-disable-all" class="task-btn task-btn-danger" style="display:none">Un-share all tasks</button></div>'
    + '<div class="task-danger-zone"><h4 class="task-section-title"><i class="bi bi-exclamation-triangle"></i> Danger zone</h4>'
    + '<p class="task-hint">Delete every task matching the board\'s current filters. This cannot be undone.</p>'
    + '<button type="button" class="task-btn task-btn-danger" onclick="tasksSettingsClear()">Clear tasks…</button></div>'
    + '</div></div>';
  el.addEventListener('click', (e) => {
    if (e.target === el) tasksCloseSettings();
  });
  document.body.appendChild(el);
  el.querySelector('#tasks-set-show-project').addEventListener('change', (e) => {
    const on = e.target.checked;
    taskStore.set({ showProjectBadge: on });
    writeSetting('bf_tasks_show_project_badge', on ? '1' : '0');
    tasksRenderPanel();
  });
  el.querySelector('#tasks-settings-tags').addEventListener('click', onTagClick);
  el.querySelector('#tasks-settings-shares').addEventListener('click', onShareClick);
  return Promise.all([loadTags(), loadShares()]);
}

export function tasksCloseSettings() {
  document.getElementById('tasks-settings-overlay')?.remove();
}

export function tasksSettingsClear() {
  tasksCloseSettings();
  tasksConfirmClear();
}

// A list element that left the page (the dialog closed, or a newer dialog
// replaced it) takes no late answer.
const stillShown = (el) => el && el.isConnected;

async function loadTags() {
  const list = document.getElementById('tasks-settings-tags');
  await tasksEnsureMeta();
  const manage = canManage();
  let json;
  try {
    json = await tasksRequest('GET', '/app/tasks/tags');
  } catch (e) {
    if (stillShown(list)) list.textContent = `Couldn't load tags: ${errorMessage(e)}`;
    return;
  }
  if (!stillShown(list)) return;
  const tags = Array.isArray(json?.tags) ? json.tags : [];
  if (!tags.length) {
    list.textContent = 'No tags yet.';
    return;
  }
  list.innerHTML = tags.map((t) => {
    const tag = escapeHtml(t?.tag ?? '');
    const n = Number(t?.count) || 0;
    const actions = manage
      ? `<button type="button" class="task-icon-btn" data-tag-rename="${tag}" data-count="${n}" title="Rename tag" aria-label="Rename tag ${tag}"><i class="bi bi-pencil"></i></button>`
        + `<button type="button" class="task-icon-btn task-icon-danger" data-tag-delete="${tag}" data-count="${n}" title="Delete tag" aria-label="Delete tag ${tag}"><i class="bi bi-trash"></i></button>`
      : '';
    return `<div class="task-settings-row"><span class="task-settings-tag">${tag}</span><span class="task-muted">${countLabel(n, 'task')}</span><span class="task-spacer"></span>${actions}</div>`;
  }).join('');
}

async function refreshTags() {
  await loadTags();
  taskStore.set({ metaLoaded: false });
  tasksBoot().catch(() => {});
}

function onTagClick(e) {
  const del = e.target.closest('[data-tag-delete]');
  if (del) {
    const tag = del.getAttribute('data-tag-delete');
    const n = Number(del.getAttribute('data-count')) || 0;
    openGenericConfirm('Delete tag?', `Removes "${tag}" from all ${n} task${n === 1 ? '' : 's'}. This cannot be undone.`, async () => {
      try {
        await tasksRequest('DELETE', `/app/tasks/tags/${encodeURIComponent(tag)}`);
        await refreshTags();
      } catch (err) {
        tasksShowError(errorMessage(err));
      }
    });
    return;
  }
  const ren = e.target.closest('[data-tag-rename]');
  if (!ren) return;
  const tag = ren.getAttribute('data-tag-rename');
  const answer = window.prompt(`Rename tag "${tag}" to:`, tag);
  const to = typeof answer === 'string' ? answer.trim() : '';
  if (!to || to === tag) return;
  tasksRequest('PUT', `/app/tasks/tags/${encodeURIComponent(tag)}`, { to })
    .then(refreshTags)
    .catch((err) => tasksShowError(errorMessage(err)));
}

async function loadShares() {
  await tasksEnsureMeta();
  if (!canManage()) return;
  const section = document.getElementById('tasks-settings-shares-section');
  const list = document.getElementById('tasks-settings-shares');
  const all = document.getElementById('tasks-shares-disable-all');
  if (!stillShown(list)) return;
  section.style.display = '';
  if (!all.dataset.wired) {
    all.dataset.wired = '1';
    all.addEventListener('click', unshareAll);
  }
  let json;
  try {
    json = await tasksRequest('GET', '/app/tasks/shares');
  } catch (e) {
    if (stillShown(list)) list.textContent = `Couldn't load shared tasks: ${errorMessage(e) || 'error'}`;
    return;
  }
  if (!stillShown(list)) return;
  const shares = Array.isArray(json?.shares) ? json.shares : [];
  all.style.display = shares.length ? '' : 'none';
  if (!shares.length) {
    list.textContent = 'No tasks are shared publicly.';
    return;
  }
  list.innerHTML = shares.map((sh) => {
    const id = escapeHtml(sh?.id ?? '');
    const extras = [sh?.show_comments ? 'comments' : '', sh?.show_assignee ? 'assignee' : ''].filter(Boolean);
    const url = webHref(sh?.share_url);
    return `<div class="task-settings-row"><code>${id}</code><span class="task-settings-share-title">${escapeHtml(sh?.title ?? '')}</span>`
      + `<span class="task-muted">${escapeHtml(sh?.status ?? '')}${extras.length ? ` · +${extras.join(', ')}` : ''}</span><span class="task-spacer"></span>`
      + `<button type="button" class="task-icon-btn" data-share-copy="${escapeHtml(sh?.share_url ?? '')}" title="Copy link" aria-label="Copy link"><i class="bi bi-clipboard"></i></button>`
      + `<a class="task-icon-btn" href="${escapeHtml(url)}" target="_blank" rel="noopener" title="Open" aria-label="Open"><i class="bi bi-box-arrow-up-right"></i></a>`
      + `<button type="button" class="task-icon-btn task-icon-danger" data-share-stop="${id}" title="Stop sharing" aria-label="Stop sharing ${id}"><i class="bi bi-x-lg"></i></button></div>`;
  }).join('');
}

async function onShareClick(e) {
  const copy = e.target.closest('[data-share-copy]');
  if (copy) {
    if (!navigator.clipboard) return;
    try {
      if (!(await copyToClipboard(copy.getAttribute('data-share-copy')))) return;
      copy.innerHTML = '<i class="bi bi-check-lg"></i>';
      setTimeout(() => { copy.innerHTML = '<i class="bi bi-clipboard"></i>'; }, COPY_MARK_MS);
    } catch { /* nothing copied, nothing shown */ }
    return;
  }
  const stop = e.target.closest('[data-share-stop]');
  if (!stop) return;
  try {
    await tasksRequest('DELETE', `${taskPath(stop.getAttribute('data-share-stop'))}/share`);
    await loadShares();
    tasksReloadBoard();
  } catch (err) {
    tasksShowError(errorMessage(err) || 'Failed to stop sharing');
  }
}

function unshareAll() {
  openGenericConfirm('Un-share all tasks?', 'This revokes every active public task link for your team. Anyone holding those links will lose access immediately. This cannot be undone.', async () => {
    try {
      await tasksRequest('POST', '/app/tasks/share/disable-all');
      await loadShares();
      tasksReloadBoard();
    } catch (err) {
      tasksShowError(errorMessage(err) || 'Failed to un-share all tasks');
    }
  });
}
