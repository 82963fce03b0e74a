// "New" beside the editor's project picker: a small dialog that creates a
// project and hands it back.
import { projectsRequest } from '../core/proxy.js';
import { errorMessage } from './api.js';
import { taskStore } from './store.js';

export function wireNewProject(button, onCreated) {
  if (!button || button.dataset.wired) return;
  button.dataset.wired = '1';
  button.addEventListener('click', () => openDialog(onCreated));
}

function openDialog(onCreated) {
  document.getElementById('tasks-prj-new-overlay')?.remove();
  const el = document.createElement('div');
  el.id = 'tasks-prj-new-overlay';
  el.className = 'prj-overlay task-modal-overlay';
  el.style.zIndex = '10060';
  el.innerHTML = '<div class="task-confirm" role="dialog" aria-modal="true"><h3 class="task-confirm-title">New project</h3>'
    + '<label class="task-label" for="tasks-prj-new-name">Name</label><input type="text" id="tasks-prj-new-name" class="task-input" maxlength="200" placeholder="Project name">'
    + '<div id="tasks-prj-new-err" class="task-error hidden" role="alert"></div>'
    + '<div class="task-confirm-actions"><span class="task-spacer"></span><button type="button" class="task-btn" data-prj="cancel">Cancel</button>'
    + '<button type="button" class="task-btn task-btn-primary" data-prj="create">Create</button></div></div>';
  document.body.appendChild(el);
  const input = el.querySelector('#tasks-prj-new-name');
  const err = el.querySelector('#tasks-prj-new-err');
  const create = el.querySelector('[data-prj="create"]');
  input.focus();
  const submit = async () => {
    const name = input.value.trim();
    if (!name) {
      err.classList.add('hidden');
      input.focus();
      return;
    }
    create.disabled = true;
    try {
      const json = await projectsRequest('POST', '/app/projects', { name });
      const p = json?.project;
      if (!p || p.id === undefined || p.id === null) throw new Error('Could not create project.');
      const project = { id: p.id, name: p.name ?? name, color: p.color ?? null };
      const meta = taskStore.get().meta;
      taskStore.set({ meta: { ...meta, projects: [...(meta.projects || []), project] } });
      el.remove();
      onCreated(project);
    } catch (e) {
      create.disabled = false;
      err.textContent = errorMessage(e) || 'Could not create project.';
      err.classList.remove('hidden');
    }
  };
  create.addEventListener('click', submit);
  input.addEventListener('keydown', (e) => {
    if (e.key === 'Enter') {
      e.preventDefault();
      submit();
    }
  });
  el.querySelector('[data-prj="cancel"]').addEventListener('click', () => el.remove());
}
