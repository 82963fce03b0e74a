// Runbook templates: browse the service's ready-made runbooks and start one
// with the runbook-creation assistant in the chat.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { quickChatRequest, runbookTemplatesRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { closeRunbookDialog, openRunbookDialog } from './dialog.js';
import { runbookStore } from './store.js';
import * as chat from '../chat/index.js';

const errorText = (e) => e?.message || String(e ?? '');
let state = null; // {box, categories, folded:Set, open: template|null, connected:Set}

async function connectedSlugs() {
  try {
    const apps = await callHandler('appsConnectedList');
    return new Set((Array.isArray(apps) ? apps : []).map((a) => String(a?.slug ?? a?.toolkit ?? '').toLowerCase()).filter(Boolean));
  } catch {
    return new Set();
  }
}

function appChip(app) {
  const logo = app.logo ? `<img src="${esc(app.logo)}" alt="" onerror="this.remove()">` : '';
  if (app.missing) return `<span class="rbk-chip rbk-chip-dim" title="This app is not available right now">${esc(app.name)}</span>`;
  if (state.connected.has(String(app.slug ?? '').toLowerCase())) {
    return `<span class="rbk-chip rbk-app-chip">${logo}${esc(app.name)}<i class="bi bi-check-circle-fill rbk-status-succeeded"></i></span>`;
  }
  return `<span class="rbk-chip rbk-app-chip">${logo}${esc(app.name)}<button type="button" class="rbk-link-btn" data-rbk-connect="${esc(app.slug)}">Connect</button></span>`;
}

const chips = (t) => (Array.isArray(t.required_apps) ? t.required_apps.map(appChip).join('') : '');

function browseMarkup() {
  const cats = state.categories;
  const body = !cats.length ? '<p class="text-muted">No templates available yet.</p>' : cats.map((c, i) => {
    const folded = state.folded.has(i);
    return `<section class="rbk-tpl-cat"><button type="button" class="rbk-tpl-cat-head" data-rbk-fold="${i}"><i class="bi bi-chevron-${folded ? 'right' : 'down'}"></i>${esc(c.name)}</button>
      ${c.description ? `<p class="rbk-hint">${esc(c.description)}</p>` : ''}
      ${folded ? '' : `<div class="rbk-tpl-grid">${(c.templates || []).map((t, j) => `<div class="rbk-tpl-card" role="button" tabindex="0" data-rbk-tpl="${i}:${j}">
        <div class="rbk-tpl-name">${esc(t.name)}</div><div class="rbk-hint">${esc(t.summary)}</div><div class="rbk-meta">${chips(t)}</div></div>`).join('')}</div>`}</section>`;
  }).join('');
  return `<h3 class="rbk-dialog-title">Runbook Templates</h3>
    <p class="rbk-hint">Pick a ready-made runbook to start from. You can edit everything before anything is created.</p>${body}
    <div class="rbk-dialog-actions"><button type="button" class="btn-secondary" data-rbk-dialog-cancel>Close</button></div>`;
}

function templateMarkup(t) {
  const wizard = runbookStore.get().wizardEnabled;
  return `<button type="button" class="rbk-back" data-rbk-tpl-back><i class="bi bi-arrow-left"></i> All templates</button>
    <h3 class="rbk-dialog-title">Use Template: ${esc(t.name)}</h3>
    <p class="rbk-hint">You'll set this up with the assistant next — nothing is created until you confirm, and you can tweak or delete the runbook anytime after.</p>
    <div class="rbk-field"><label>Apps this uses</label><div class="rbk-meta">${chips(t) || '<span class="text-muted">—</span>'}</div></div>
    <div class="rbk-field"><label for="rbk-tpl-prompt">Your instructions <span class="text-muted">(edit to fit your needs)</span></label>
      <textarea id="rbk-tpl-prompt" rows="6">${esc(t.starter_prompt)}</textarea></div>
    ${t.customization_notes ? `<p class="rbk-hint">${esc(t.customization_notes)}</p>` : ''}
    <div class="rbk-dialog-actions"><button type="button" class="btn-secondary" data-rbk-tpl-back>Back</button>
      <button type="button" class="btn-primary" data-rbk-tpl-create${wizard ? '' : ' disabled title="Runbook creation is rolling out — check back soon."'}>Create Runbook from this template</button></div>`;
}

function render() {
  if (!state?.box.isConnected) return;
  state.box.innerHTML = state.open ? templateMarkup(state.open) : browseMarkup();
}

async function create() {
  if (!runbookStore.get().wizardEnabled || !state?.open) return;
  const t = state.open;
  const field = state.box.querySelector('#rbk-tpl-prompt');
  const instructions = (field ? field.value : t.starter_prompt ?? '').trim();
  if (!instructions) {
    field?.focus();
    return;
  }
  openGenericConfirm('Create this runbook?',
    `We'll set up "${t.name}" with the assistant from your instructions. Nothing is final — you can edit or delete the runbook anytime afterward.`,
    async () => {
      try {
        const data = await quickChatRequest('POST', '/app/quick-chat/conversations', {
          agent_id: 'runbook-creation',
          agent_context: { prefill: { name: t.name, task_prompt: instructions, templateId: t.id, requiredApps: (t.required_apps || []).map((a) => a.slug) } },
          title: `Use Template: ${t.name}`,
        });
        const conversation = data?.conversation;
        if (!conversation?.id) throw new Error('Could not start the runbook chat.');
        closeRunbookDialog();
        // Hand over to the chat: a new chat on this conversation, the instructions sent.
        await callHandler('quickChatNew');
        chat.chatStore?.set({
          conversationId: conversation.id,
          agentId: conversation.agent_id || 'runbook-creation',
          agentContext: conversation.agent_context || {},
        });
        chat.putComposerText?.(instructions);
        callHandler('quickChatSend');
      } catch (e) {
        showToast(errorText(e), 'error');
      }
    });
}

export async function openTemplatesDialog() {
  const box = openRunbookDialog('<h3 class="rbk-dialog-title">Runbook Templates</h3><p class="text-muted">Loading templates…</p>', { wide: true });
  state = { box, categories: [], folded: new Set(), open: null, connected: new Set() };
  const mine = state;
  box.addEventListener('click', (e) => {
    const t = e.target;
    let el;
    if (t.closest('[data-rbk-dialog-cancel]')) closeRunbookDialog();
    else if ((el = t.closest('[data-rbk-connect]'))) callHandler('connectApp', el.getAttribute('data-rbk-connect'));
    else if ((el = t.closest('[data-rbk-fold]'))) {
      const i = Number(el.getAttribute('data-rbk-fold'));
      if (state.folded.has(i)) state.folded.delete(i);
      else state.folded.add(i);
      render();
    } else if (t.closest('[data-rbk-tpl-back]')) {
      state.open = null;
      render();
    } else if (t.closest('[data-rbk-tpl-create]')) create();
    else if ((el = t.closest('[data-rbk-tpl]'))) {
      const [i, j] = el.getAttribute('data-rbk-tpl').split(':').map(Number);
      state.open = state.categories[i]?.templates?.[j] ?? null;
      render();
    }
  });
  state.connected = await connectedSlugs();
  try {
    const data = await runbookTemplatesRequest('GET', '/app/runbook-templates');
    if (state !== mine) return;
    state.categories = Array.isArray(data?.categories) ? data.categories : [];
    render();
  } catch (e) {
    if (state !== mine || !box.isConnected) return;
    box.innerHTML = `<p class="rbk-error">${esc(errorText(e) || 'Could not load templates.')}</p>
      <div class="rbk-dialog-actions"><button type="button" class="btn-secondary" data-rbk-dialog-cancel>Close</button></div>`;
  }
}

// A connected app arrived: the chips of the open dialog follow.
export async function onConnectedAppsChanged() {
  if (!state?.box.isConnected) return;
  state.connected = await connectedSlugs();
  render();
}
