// The editor's two questions: move an assistant task to To-Do before it is
// saved, and what to do with unsaved edits on closing.
import { escapeHtml } from '../core/text.js';

function overlay(id, zIndex, dialog) {
  document.getElementById(id)?.remove();
  const el = document.createElement('div');
  el.id = id;
  el.className = 'task-modal-overlay';
  el.style.zIndex = String(zIndex);
  el.innerHTML = `<div class="task-confirm" role="alertdialog" aria-modal="true">${dialog}</div>`;
  document.body.appendChild(el);
  return el;
}

// Resolves with the answer of the button clicked (by id), or `fallback` on
// a backdrop click.
function answer(el, ids, fallback) {
  return new Promise((resolve) => {
    el.addEventListener('click', (e) => {
      let value = null;
      if (e.target === el) value = fallback;
      for (const [id, v] of Object.entries(ids)) if (e.target.closest(`#${id}`)) value = v;
      if (value === null) return;
      el.remove();
      resolve(value);
    });
  });
}

export function askMoveToTodo(statusText) {
  const el = overlay('tasks-confirm-overlay', 10050, '<h3 class="task-confirm-title">Move this task to To-Do?</h3>'
    + `<div class="task-confirm-body">Corvane only starts working on tasks in the <strong>To-Do</strong> column. This one is in <strong>${escapeHtml(statusText)}</strong>, so the countdown won’t start unless it’s in To-Do.<br><br>Move it to To-Do so Corvane can start, or cancel to save it where it is.</div>`
    + '<div class="task-confirm-actions"><span class="task-spacer"></span><button type="button" id="tasks-confirm-keep" class="task-btn">Cancel</button>'
    + '<button type="button" id="tasks-confirm-move" class="task-btn task-btn-primary">Move to To-Do</button></div>');
  return answer(el, { 'tasks-confirm-keep': false, 'tasks-confirm-move': true }, false);
}

export function askUnsaved() {
  const el = overlay('tasks-unsaved-overlay', 10055, '<h3 class="task-confirm-title">Discard unsaved changes?</h3>'
    + '<div class="task-confirm-body">You\'ve made changes that haven\'t been saved. Save them now, or discard them and close.</div>'
    + '<div class="task-confirm-actions"><button type="button" id="tasks-unsaved-keep" class="task-btn">Keep editing</button><span class="task-spacer"></span>'
    + '<button type="button" id="tasks-unsaved-discard" class="task-btn task-btn-danger">Discard</button>'
    + '<button type="button" id="tasks-unsaved-save" class="task-btn task-btn-primary">Save now</button></div>');
  return answer(el, { 'tasks-unsaved-keep': 'keep', 'tasks-unsaved-discard': 'discard', 'tasks-unsaved-save': 'save' }, 'keep');
}
