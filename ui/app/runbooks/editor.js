// The new and edit dialog of a runbook, also opened for an e-mail inbox
// that wants a runbook of its own.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { mailboxesRequest, projectsRequest, runbooksRequest } from '../core/proxy.js';
import { closeRunbookDialog, openRunbookDialog } from './dialog.js';
import { runbookStore, encodeId } from './store.js';

export const PALETTE = ['', '#f43f5e', '#f59e0b', '#10b981', '#3b82f6', '#8b5cf6', '#ec4899', '#14b8a6', '#94a3b8'];
const errorText = (e) => e?.message || String(e ?? '');

// The body of create and edit.
export function runbookBody({ name, description, successCondition, color, projectId }) {
  return {
    name: String(name ?? '').trim(),
    description: description ?? '',
    successCondition: successCondition ?? '',
    color: color ? color : null,
    projectId: projectId ? projectId : null,
  };
}

function markup(runbook, inbox) {
  const isNew = !runbook;
  const color = runbook?.color || '';
  return `<h3 class="rbk-dialog-title">${isNew ? 'New runbook' : 'Edit runbook'}</h3>
    ${isNew && inbox ? `<div class="rbk-banner">This runbook will run automatically when email arrives at <b>${inbox.address ? esc(inbox.address) : 'this inbox'}</b>.</div>` : ''}
    <div class="rbk-field"><label for="rbk-f-name">Name</label><input id="rbk-f-name" type="text" maxlength="200" placeholder="Runbook name" value="${esc(runbook?.name ?? '')}"></div>
    <div class="rbk-field"><label for="rbk-f-desc">Description</label><textarea id="rbk-f-desc" rows="2" placeholder="What does this runbook do?">${esc(runbook?.description ?? '')}</textarea></div>
    <div class="rbk-field"><label for="rbk-f-project">Project</label><select id="rbk-f-project"><option value="">Loading projects…</option></select></div>
    <div class="rbk-field"><label for="rbk-f-success">Success condition <span class="text-muted">(optional)</span></label>
      <input id="rbk-f-success" type="text" placeholder="How do you know a run succeeded?" value="${esc(runbook?.success_condition ?? '')}"></div>
    <div class="rbk-field"><label>Color</label><div class="rbk-palette">${PALETTE.map((c) => `<button type="button" class="rbk-swatch${c === color ? ' on' : ''}" data-rbk-color="${esc(c)}"
      title="${c || 'Accent'}"${c ? ` style="background:${esc(c)}"` : ''}></button>`).join('')}</div></div>
    <div class="rbk-dialog-actions"><button type="button" class="btn-secondary" data-rbk-dialog-cancel>Cancel</button>
      <button type="button" class="btn-primary" data-rbk-editor-save>${isNew ? 'Create' : 'Save'}</button></div>`;
}

async function fillProjects(box, selected) {
  const select = box.querySelector('#rbk-f-project');
  let projects = [];
  try {
    const data = await projectsRequest('GET', '/app/projects');
    projects = Array.isArray(data?.projects) ? data.projects : [];
  } catch {
    projects = [];
  }
  if (!select?.isConnected) return;
  select.innerHTML = `<option value="">No project</option>${projects.map((p) => `<option value="${esc(p.id)}"${String(p.id) === String(selected ?? '') ? ' selected' : ''}>${esc(p.name)}</option>`).join('')}`;
}

// `hooks`: {openDetail(id), reloadList(), renderHeader()}; `inbox` {id, address} for a runbook an inbox wants.
export function openRunbookEditor({ runbook = null, inbox = null, fromDetail = false } = {}, hooks) {
  const box = openRunbookDialog(markup(runbook, inbox));
  let color = runbook?.color || '';
  fillProjects(box, runbook?.project?.id);
  setTimeout(() => box.querySelector('#rbk-f-name')?.focus(), 0);
  box.addEventListener('click', async (e) => {
    const t = e.target;
    const swatch = t.closest('[data-rbk-color]');
    if (swatch) {
      color = swatch.getAttribute('data-rbk-color');
      for (const el of box.querySelectorAll('[data-rbk-color]')) el.classList.toggle('on', el === swatch);
      return;
    }
    if (t.closest('[data-rbk-dialog-cancel]')) {
      closeRunbookDialog();
      return;
    }
    const saveBtn = t.closest('[data-rbk-editor-save]');
    if (!saveBtn) return;
    const nameField = box.querySelector('#rbk-f-name');
    const body = runbookBody({
      name: nameField.value,
      description: box.querySelector('#rbk-f-desc').value,
      successCondition: box.querySelector('#rbk-f-success').value,
      color,
      projectId: box.querySelector('#rbk-f-project').value,
    });
    if (!body.name) {
      nameField.focus();
      return;
    }
    saveBtn.disabled = true;
    try {
      if (runbook) {
        const data = await runbooksRequest('PUT', `/app/runbooks/${encodeId(runbook.id)}`, body);
        closeRunbookDialog();
        if (fromDetail && data?.runbook) {
          runbookStore.set({ current: { ...runbookStore.get().current, ...data } });
          hooks.renderHeader();
        } else {
          hooks.reloadList();
        }
        return;
      }
      const data = await runbooksRequest('POST', '/app/runbooks', body);
      const created = data?.runbook;
      if (inbox && created?.id) {
        try {
          await mailboxesRequest('PUT', `/app/mailboxes/${encodeId(inbox.id)}`, { runbookId: created.id });
          showToast(`Runbook created and attached to ${inbox.address || 'the inbox'}.`, 'success');
        } catch {
          showToast('Runbook created. Attach it to the inbox from Triggers.', 'warn');
        }
      }
      closeRunbookDialog();
      if (created?.id) hooks.openDetail(created.id);
      else hooks.reloadList();
    } catch (err) {
      saveBtn.disabled = false;
      showToast(errorText(err), 'error');
    }
  });
  return box;
}
