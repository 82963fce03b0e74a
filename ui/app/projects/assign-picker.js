// The assign picker: a small pop-over that files one task, file, page or
// chat into a project (or takes it out) from anywhere in the app.
import { escapeHtml } from '../core/text.js';
import * as api from './api.js';
import { popoverPosition, projectColour } from './logic.js';
import { injectProjectStyles } from './panel.js';

let open = null; // {el, onDown, onKey}

export function closeAssignPicker() {
  if (!open) return;
  document.removeEventListener('mousedown', open.onDown, true);
  document.removeEventListener('keydown', open.onKey, true);
  open.el.remove();
  open = null;
}

function place(el, trigger, measured) {
  const rect = trigger.getBoundingClientRect();
  const size = measured ? { width: el.offsetWidth, height: el.offsetHeight } : { width: 210, height: 120 };
  const { top, left } = popoverPosition(rect, size, { width: window.innerWidth, height: window.innerHeight });
  el.style.top = `${top}px`;
  el.style.left = `${left}px`;
}

const projectOf = (answer) => (answer?.project && typeof answer.project === 'object' ? answer.project : null);

// trigger: the click event or the element it came from; onDone receives the
// new project, or null when the item was taken out.
export function projectsAssignPicker(trigger, itemType, itemId, currentProjectId, onDone) {
  injectProjectStyles();
  if (trigger && typeof trigger.stopPropagation === 'function') trigger.stopPropagation();
  const anchor = trigger?.currentTarget instanceof Element ? trigger.currentTarget
    : trigger?.target instanceof Element ? trigger.target.closest('button,a,[role="button"]') || trigger.target
      : trigger instanceof Element ? trigger : null;
  closeAssignPicker();
  if (!anchor) return;
  const el = document.createElement('div');
  el.className = 'prj-pop';
  // A pop-over of buttons (and, in turn, a small form): no menu semantics.
  el.setAttribute('role', 'group');
  el.setAttribute('aria-label', 'Project');
  el.innerHTML = '<div class="prj-pop-msg">Loading projects…</div>';
  document.body.appendChild(el);
  place(el, anchor, false);
  const picker = {
    el,
    onDown: (e) => {
      if (!el.contains(e.target)) closeAssignPicker();
    },
    onKey: (e) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        closeAssignPicker();
      }
    },
  };
  open = picker;
  // From the next tick, so the click that opened it does not close it.
  setTimeout(() => {
    if (open !== picker) return;
    document.addEventListener('mousedown', picker.onDown, true);
    document.addEventListener('keydown', picker.onKey, true);
  }, 0);
  const finish = (project) => {
    closeAssignPicker();
    if (typeof onDone === 'function') onDone(project);
  };
  const show = (markup) => {
    if (open !== picker) return;
    el.innerHTML = markup;
    place(el, anchor, true);
  };

  async function assign(projectId) {
    try {
      finish(projectOf(await api.assignItem(itemType, itemId, projectId)));
    } catch {
      show('<div class="prj-pop-msg prj-pop-error">Could not update project.</div>');
    }
  }

  function showList(projects) {
    const rows = projects.map((p) => `<button type="button" class="prj-pop-row" data-pop-project="${escapeHtml(p.id)}">`
      + `<span class="prj-dot" style="background:${escapeHtml(projectColour(p.color))}"></span><span class="prj-pop-name">${escapeHtml(p.name) || 'Untitled'}</span>`
      + `${String(p.id) === String(currentProjectId ?? '') ? '<i class="bi bi-check2 prj-pop-check"></i>' : ''}</button>`).join('');
    show(`${rows || '<div class="prj-pop-msg">No projects yet.</div>'}<div class="prj-pop-sep"></div>`
      + '<button type="button" class="prj-pop-row prj-pop-new" data-pop-new><i class="bi bi-plus-lg"></i> New project</button>'
      + (currentProjectId !== null && currentProjectId !== undefined && currentProjectId !== ''
        ? '<button type="button" class="prj-pop-row" data-pop-remove><i class="bi bi-x-lg"></i> Remove from project</button>' : ''));
  }

  function showCreate(projects) {
    show('<div class="prj-pop-create"><input type="text" class="prj-input" data-pop-name maxlength="120" placeholder="New project name">'
      + '<div class="prj-pop-actions"><button type="button" class="btn-secondary" data-pop-cancel>Cancel</button><button type="button" class="btn-primary" data-pop-create>Create</button></div></div>');
    const field = el.querySelector('[data-pop-name]');
    field?.focus();
    picker.projects = projects;
  }

  async function create() {
    const field = el.querySelector('[data-pop-name]');
    const button = el.querySelector('[data-pop-create]');
    const name = field.value.trim();
    if (!name) {
      field.focus();
      return;
    }
    button.disabled = true;
    button.textContent = 'Creating…';
    try {
      const project = projectOf(await api.createProject({ name }));
      if (!project || project.id === undefined || project.id === null || project.id === '') throw new Error('no project');
      await api.assignItem(itemType, itemId, project.id);
      finish(project);
    } catch {
      show('<div class="prj-pop-msg prj-pop-error">Could not create project.</div>');
    }
  }

  el.addEventListener('click', (e) => {
    const t = e.target;
    const row = t.closest('[data-pop-project]');
    if (row) assign(row.getAttribute('data-pop-project'));
    else if (t.closest('[data-pop-remove]')) assign(null);
    else if (t.closest('[data-pop-new]')) showCreate(picker.projects);
    else if (t.closest('[data-pop-cancel]')) showList(picker.projects);
    else if (t.closest('[data-pop-create]')) create();
  });
  el.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.matches?.('[data-pop-name]')) {
      e.preventDefault();
      create();
    }
  });

  api.fetchProjects().then((answer) => {
    picker.projects = Array.isArray(answer?.projects) ? answer.projects.filter((p) => p && p.id != null) : [];
    showList(picker.projects);
  }, () => show('<div class="prj-pop-msg prj-pop-error">Could not load projects.</div>'));
}
