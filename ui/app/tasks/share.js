// The public-link pop-over beside the editor's share button.
import { escapeHtml } from '../core/text.js';
import { copyToClipboard } from '../core/clipboard.js';
import { SERVICE_WEB_ORIGIN } from '../core/service-origin.js';
import { errorMessage, taskPath, tasksRequest, tasksShowError, tasksSuppressEcho } from './api.js';
import { publicLink } from './editor-rules.js';
import { replaceTask, taskStore } from './store.js';

const WIDTH = 300;
const ARM_MS = 3000;
const COPY_MARK_MS = 1500;

const isPublic = (t) => publicLink(t, SERVICE_WEB_ORIGIN) !== '';

export function shareButtonMarkup(task) {
  const on = isPublic(task) || task?.is_public === true;
  return `<button type="button" id="tasks-modal-share-btn" class="task-icon-btn${on ? ' task-share-active' : ''}" title="${on ? 'Shared publicly — manage link' : 'Share with a public link'}" aria-label="Share task" onclick="tasksOpenShareDialog(this.dataset.id)" data-id="${escapeHtml(task.id)}"><i class="bi bi-share"></i></button>`;
}

let listening = false;
const onKey = (e) => {
  if (e.key === 'Escape') {
    e.stopPropagation();
    closeShareDialog();
  }
};
const onResize = () => place();

export async function tasksOpenShareDialog(taskId) {
  let task;
  try {
    task = (await tasksRequest('GET', taskPath(taskId)))?.task;
    if (!task) throw new Error('Failed to load task');
  } catch (e) {
    tasksShowError(errorMessage(e) || 'Failed to load task');
    return;
  }
  taskStore.set({ shareTask: task });
  draw();
  if (!listening) {
    listening = true;
    document.addEventListener('keydown', onKey, true);
    window.addEventListener('resize', onResize);
  }
}

export function closeShareDialog() {
  document.getElementById('tasks-share-root')?.remove();
  if (listening) {
    listening = false;
    document.removeEventListener('keydown', onKey, true);
    window.removeEventListener('resize', onResize);
  }
  taskStore.set({ shareTask: null });
}
export const tasksCloseShareDialog = closeShareDialog;

function root() {
  let el = document.getElementById('tasks-share-root');
  if (!el) {
    el = document.createElement('div');
    el.id = 'tasks-share-root';
    document.body.appendChild(el);
    el.addEventListener('click', onClick);
    el.addEventListener('change', onOption);
  }
  return el;
}

function draw() {
  const t = taskStore.get().shareTask;
  if (!t) return;
  const link = publicLink(t, SERVICE_WEB_ORIGIN);
  const on = link !== '';
  const check = (id, checked) => `<input type="checkbox" id="${id}"${checked ? ' checked' : ''}>`;
  root().innerHTML = '<div class="task-share-catch"></div>'
    + '<div id="tasks-share-pop" class="task-share-pop" role="dialog" aria-label="Share task">'
    + `<div class="task-share-head">${on ? '<span class="task-share-live"></span> Shared publicly' : 'Share task'}<span class="task-spacer"></span><button type="button" class="task-icon-btn" data-share="close" aria-label="Close">×</button></div>`
    + '<div id="tasks-share-error" class="task-error hidden" role="alert"></div>'
    + (on
      ? `<div class="task-share-url-row"><input type="text" id="tasks-share-url" readonly value="${escapeHtml(link)}"><button type="button" id="tasks-share-copy" class="task-icon-btn" title="Copy link" aria-label="Copy link"><i class="bi bi-clipboard"></i></button></div><p class="task-hint">Anyone with this link can view the task — no sign-in required.</p>`
      : '<p class="task-hint">A public link lets <strong>anyone who has it</strong> view this task — no sign-in required. You can stop sharing at any time.</p>')
    + '<div class="task-label">Include on the public page</div>'
    + `<label class="task-check">${check('tasks-share-comments', t.share_show_comments)} Comments <span class="task-muted">(names hidden)</span></label>`
    + `<label class="task-check">${check('tasks-share-assignee', t.share_show_assignee)} Assignee</label>`
    + '<p class="task-hint">Title, description, status, priority &amp; tags are always shown.</p>'
    + (on
      ? `<div class="task-share-actions"><a href="${escapeHtml(link)}" target="_blank" rel="noopener">Open</a><span class="task-spacer"></span><button type="button" id="tasks-share-stop" class="task-btn task-btn-danger">Stop sharing</button></div>`
      : '<div class="task-share-actions"><span class="task-spacer"></span><button type="button" id="tasks-share-create" class="task-btn task-btn-primary">Create public link</button></div>')
    + '</div>';
  place();
}

function place() {
  const pop = document.getElementById('tasks-share-pop');
  const btn = document.getElementById('tasks-modal-share-btn');
  if (!pop) return;
  const r = btn?.getBoundingClientRect() ?? { right: window.innerWidth - 8, bottom: 8 };
  const w = pop.offsetWidth || WIDTH;
  pop.style.position = 'fixed';
  pop.style.left = `${Math.max(8, Math.min(r.right - w, window.innerWidth - w - 8))}px`;
  pop.style.top = `${r.bottom + 8}px`;
}

function showShareError(text) {
  const line = document.getElementById('tasks-share-error');
  if (!line) return;
  line.textContent = text;
  line.classList.remove('hidden');
}

function applyTask(task, redraw) {
  if (!task) return;
  taskStore.set({ shareTask: task });
  replaceTask(task);
  tasksSuppressEcho();
  const btn = document.getElementById('tasks-modal-share-btn');
  if (btn) {
    const on = isPublic(task);
    btn.classList.toggle('task-share-active', on);
    btn.title = on ? 'Shared publicly — manage link' : 'Share with a public link';
  }
  if (redraw) draw();
}

const options = () => ({
  show_comments: document.getElementById('tasks-share-comments')?.checked === true,
  show_assignee: document.getElementById('tasks-share-assignee')?.checked === true,
});

async function onOption(e) {
  if (!e.target.matches('#tasks-share-comments, #tasks-share-assignee')) return;
  const t = taskStore.get().shareTask;
  if (!isPublic(t)) return;
  try {
    applyTask((await tasksRequest('POST', `${taskPath(t.id)}/share`, options()))?.task, false);
  } catch (err) {
    showShareError(errorMessage(err) || 'Failed to save');
  }
}

async function onClick(e) {
  const t = taskStore.get().shareTask;
  if (e.target.closest('.task-share-catch') || e.target.closest('[data-share="close"]')) {
    closeShareDialog();
    return;
  }
  const create = e.target.closest('#tasks-share-create');
  if (create) {
    create.disabled = true;
    create.textContent = 'Creating…';
    try {
      applyTask((await tasksRequest('POST', `${taskPath(t.id)}/share`, options()))?.task, true);
    } catch (err) {
      showShareError(errorMessage(err) || 'Failed to create link');
      create.disabled = false;
      create.textContent = 'Create public link';
    }
    return;
  }
  const stop = e.target.closest('#tasks-share-stop');
  if (stop) {
    if (stop.dataset.armed !== '1') {
      stop.dataset.armed = '1';
      stop.textContent = 'Click again to revoke';
      setTimeout(() => {
        if (stop.isConnected) {
          stop.dataset.armed = '';
          stop.textContent = 'Stop sharing';
        }
      }, ARM_MS);
      return;
    }
    try {
      applyTask((await tasksRequest('DELETE', `${taskPath(t.id)}/share`))?.task, true);
    } catch (err) {
      showShareError(errorMessage(err) || 'Failed to stop sharing');
    }
    return;
  }
  const copy = e.target.closest('#tasks-share-copy');
  if (copy) {
    const field = document.getElementById('tasks-share-url');
    if (await copyToClipboard(field?.value ?? '')) {
      copy.innerHTML = '<i class="bi bi-check-lg"></i>';
      setTimeout(() => { copy.innerHTML = '<i class="bi bi-clipboard"></i>'; }, COPY_MARK_MS);
    }
  }
}
