// The task feature's own confirm dialogs, above its editor: the general one
// (answers true or false) and the dedicated "Stop Corvane?" dialog.
import { escapeHtml } from '../core/text.js';

function overlay(id, dialog) {
  const el = document.createElement('div');
  if (id) {
    document.getElementById(id)?.remove();
    el.id = id;
  }
  el.className = 'task-modal-overlay task-confirm-overlay';
  el.innerHTML = `<div class="task-confirm" role="alertdialog" aria-modal="true">${dialog}</div>`;
  document.body.appendChild(el);
  return el;
}

// Resolves true on confirm, false on cancel or a click on the backdrop; the
// first answer counts.
function ask(el, confirmSelector, cancelSelector) {
  return new Promise((resolve) => {
    let answered = false;
    const answer = (value) => {
      if (answered) return;
      answered = true;
      el.remove();
      resolve(value);
    };
    el.addEventListener('click', (e) => {
      if (e.target === el) answer(false);
      else if (e.target.closest(confirmSelector)) answer(true);
      else if (e.target.closest(cancelSelector)) answer(false);
    });
  });
}

// body is markup given by the caller (texts of this program, not data).
export function tasksConfirm({ title, body, confirmLabel = 'Confirm', confirmClass = 'task-btn-primary' } = {}) {
  const el = overlay(null, `<h3 class="task-confirm-title">${escapeHtml(title)}</h3>`
    + `<div class="task-confirm-body">${body ?? ''}</div><div class="task-confirm-actions"><span class="task-spacer"></span>`
    + '<button type="button" class="task-btn" data-confirm-answer="no">Cancel</button>'
    + `<button type="button" class="task-btn ${escapeHtml(confirmClass)}" data-confirm-answer="yes">${escapeHtml(confirmLabel)}</button></div>`);
  return ask(el, '[data-confirm-answer="yes"]', '[data-confirm-answer="no"]');
}

export function confirmStop() {
  const el = overlay('tasks-confirm-overlay', '<h3 class="task-confirm-title">Stop Corvane?</h3>'
    + '<div class="task-confirm-body">This moves the task back to <strong>To-Do</strong> and unassigns Corvane. Your task and comments are kept — edit it and assign Corvane again to re-run.</div>'
    + '<div class="task-confirm-actions"><span class="task-spacer"></span>'
    + '<button type="button" id="tasks-stop-cancel" class="task-btn">Cancel</button>'
    + '<button type="button" id="tasks-stop-confirm" class="task-btn task-btn-danger">Stop Corvane</button></div>');
  return ask(el, '#tasks-stop-confirm', '#tasks-stop-cancel');
}
