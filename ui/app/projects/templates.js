// Project templates: the availability probe the chat runs, the composer's
// quick menu, the browse dialog, the pre-flight and the start.
import { injectStyle } from '../core/style-block.js';
import { showToast } from '../core/toast.js';
import { errorText } from '../bridge.js';
import { callHandler, handlerOwner } from '../core/registry.js';
import * as api from './api.js';
import {
  categoriesOf, firstTemplates, initialChoices, selectedApps, cutDescription,
} from './template-logic.js';
import { browseMarkup, preflightMarkup, quickMenuItemsMarkup, pickerMarkup } from './template-views.js';
import { createStartMemo, ensureProject, startWizardChat, handOverToChat, WIZARD_AGENT } from './handover.js';
import templatesCss from './templates.css?inline';

const OVERLAY_ID = 'pjt-overlay';

const tmpl = {
  enabled: false,
  wizardEnabled: false,
  categories: [],
  screen: null, // {kind: "browse"} or {kind: "preflight", category, index}
  choices: {},
  appsLoading: false,
};
const startMemos = new Map(); // template id -> what a failed start already created
let probing = null;

export const projectTemplatesState = () => ({ enabled: tmpl.enabled, wizardEnabled: tmpl.wizardEnabled });
export const projectTemplatesPickerMarkup = () => pickerMarkup(tmpl.enabled);

// The lower-cased slugs of the connected apps, as last asked of the apps
// feature (which loads them first when it has none).
let connected = new Set();
const connectedSlugs = () => connected;

async function refreshConnectedApps() {
  if (!handlerOwner('appsConnectedList')) return;
  try {
    const apps = await callHandler('appsConnectedList');
    connected = new Set((Array.isArray(apps) ? apps : [])
      .map((a) => (typeof a?.slug === 'string' ? a.slug.toLowerCase() : '')).filter(Boolean));
  } catch {
    /* the dialog shows what it knows */
  }
}

function showComposerPicker() {
  document.getElementById('qc-projtmpl-wrap')?.classList.remove('hidden');
  fillQuickMenu();
}

function fillQuickMenu() {
  const list = document.getElementById('qc-projtmpl-list');
  if (list) list.innerHTML = quickMenuItemsMarkup(firstTemplates(tmpl.categories));
}

// Run by the chat at its render: asks the service once for the templates; a
// failure leaves them off, and the next render asks again.
export function projectTemplatesProbe() {
  injectStyle('pjt-styles', templatesCss);
  if (tmpl.enabled) {
    showComposerPicker();
    return Promise.resolve(true);
  }
  if (!probing) {
    probing = api.fetchTemplates().then((answer) => {
      tmpl.categories = categoriesOf(answer);
      tmpl.enabled = true;
      tmpl.wizardEnabled = answer?.projectWizard === true;
      showComposerPicker();
      return true;
    }, (error) => {
      console.warn('[BF] project templates not available:', error);
      return false;
    }).finally(() => {
      probing = null;
    });
  }
  return probing;
}

const quickMenu = () => document.getElementById('qc-projtmpl-menu');

export function closeQuickMenu() {
  quickMenu()?.classList.add('hidden');
}

export function quickChatToggleProjTmplMenu() {
  const menu = quickMenu();
  if (!menu) return;
  if (!menu.classList.contains('hidden')) {
    menu.classList.add('hidden');
    return;
  }
  for (const id of ['qc-model-menu', 'qc-tmpl-menu', 'qc-mcp-menu']) document.getElementById(id)?.classList.add('hidden');
  fillQuickMenu();
  menu.classList.remove('hidden');
}

export const quickMenuCloser = {
  inside: (t) => Boolean(t?.closest?.('#qc-projtmpl-menu, #qc-projtmpl-btn')),
  close: closeQuickMenu,
  open: () => (quickMenu() && !quickMenu().classList.contains('hidden') ? quickMenu() : null),
};

// ---- the dialog --------------------------------------------------------------

const overlay = () => document.getElementById(OVERLAY_ID);
export const templateDialogOpen = () => Boolean(overlay());

export function closeTemplateDialog() {
  overlay()?.remove();
  tmpl.screen = null;
}

function ensureOverlay() {
  let el = overlay();
  if (el) return el;
  el = document.createElement('div');
  el.id = OVERLAY_ID;
  el.className = 'quick-overlay pjt-overlay';
  el.innerHTML = '<div class="quick-overlay-panel pjt-dialog" role="dialog" aria-modal="true"></div>';
  el.addEventListener('click', onDialogClick);
  el.addEventListener('keydown', (e) => {
    const card = e.target.closest?.('[data-pjt-open]');
    if (card && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      openFromCard(card);
    }
  });
  document.body.appendChild(el);
  return el;
}

const panel = () => overlay()?.querySelector('.pjt-dialog');
const templateAt = (ci, ti) => tmpl.categories[ci]?.templates?.[ti] ?? null;

function render() {
  const p = panel();
  if (!p || !tmpl.screen) return;
  if (tmpl.screen.kind === 'browse') {
    p.innerHTML = browseMarkup(tmpl.categories, connectedSlugs(), { loading: tmpl.appsLoading });
    return;
  }
  const template = templateAt(tmpl.screen.category, tmpl.screen.index);
  if (!template) {
    closeTemplateDialog();
    return;
  }
  const typed = document.getElementById('pjt-prompt');
  const prompt = typed ? typed.value : String(template.starter_prompt ?? '');
  p.innerHTML = preflightMarkup(template, { connected: connectedSlugs(), choices: tmpl.choices, prompt, wizardEnabled: tmpl.wizardEnabled });
}

// The browse dialog waits for the connected apps before it shows its cards.
async function ensureConnectedApps() {
  tmpl.appsLoading = true;
  render();
  try {
    await refreshConnectedApps();
  } finally {
    tmpl.appsLoading = false;
  }
}

export async function pjtOpenBrowse() {
  injectStyle('pjt-styles', templatesCss);
  closeQuickMenu();
  ensureOverlay();
  tmpl.screen = { kind: 'browse' };
  if (!tmpl.enabled) await projectTemplatesProbe();
  await ensureConnectedApps();
  if (tmpl.screen?.kind === 'browse') render();
}

export function pjtOpenPreflight(category, index) {
  injectStyle('pjt-styles', templatesCss);
  closeQuickMenu();
  const ci = Number(category);
  const ti = Number(index);
  const template = templateAt(ci, ti);
  if (!template) return;
  const p = ensureOverlay().querySelector('.pjt-dialog');
  p.innerHTML = '';
  tmpl.screen = { kind: 'preflight', category: ci, index: ti };
  tmpl.choices = initialChoices(template);
  render();
  refreshConnectedApps().then(() => {
    if (tmpl.screen?.kind === 'preflight') render();
  });
}

function openFromCard(card) {
  const [ci, ti] = String(card.getAttribute('data-pjt-open')).split(':');
  pjtOpenPreflight(ci, ti);
}

function choose(option) {
  if (option.classList.contains('disabled')) return;
  tmpl.choices[option.getAttribute('data-pjt-option')] = option.getAttribute('data-slug');
  render();
}

function onDialogClick(e) {
  const t = e.target;
  if (t === overlay() || t.closest('[data-pjt-close]')) {
    closeTemplateDialog();
    return;
  }
  const connect = t.closest('[data-pjt-connect]');
  if (connect) {
    e.preventDefault();
    callHandler('connectApp', connect.getAttribute('data-pjt-connect'));
    return;
  }
  const card = t.closest('[data-pjt-open]');
  if (card) return openFromCard(card);
  if (t.closest('[data-pjt-browse]')) return pjtOpenBrowse();
  const option = t.closest('[data-pjt-option]');
  if (option) {
    e.preventDefault();
    return choose(option);
  }
  if (t.closest('[data-pjt-start]')) return startProject(t.closest('[data-pjt-start]'));
  return undefined;
}

// After an app was connected: the open dialog shows it (a pre-flight keeps
// what the user typed).
export async function pjtAppsChanged() {
  if (!templateDialogOpen()) return;
  await refreshConnectedApps();
  render();
}

async function startProject(button) {
  const screen = tmpl.screen;
  const template = screen?.kind === 'preflight' ? templateAt(screen.category, screen.index) : null;
  if (!template || button.disabled) return;
  if (!tmpl.wizardEnabled) {
    showToast('Project creation is not enabled yet.', 'error');
    return;
  }
  const field = document.getElementById('pjt-prompt');
  const prompt = (field?.value ?? '').trim();
  if (!prompt) {
    showToast('Add a starter prompt first.', 'error');
    field?.focus();
    return;
  }
  const apps = selectedApps(template, tmpl.choices);
  const key = String(template.id ?? `${screen.category}:${screen.index}`);
  if (!startMemos.has(key)) startMemos.set(key, createStartMemo());
  const previous = button.textContent;
  button.disabled = true;
  button.textContent = 'Starting…';
  try {
    const project = await ensureProject(startMemos.get(key), { name: String(template.name ?? ''), description: cutDescription(prompt) },
      { noIdError: 'Could not create the project.' });
    const conversation = await startWizardChat({
      agent_id: WIZARD_AGENT,
      agent_context: { projectId: project.id, prefill: { templateId: template.id, starterPrompt: prompt, selectedApps: apps } },
      title: `Template: ${template.name ?? ''}`,
      surface: 'desktop',
    }, { noIdError: 'Could not start the project chat.' });
    startMemos.delete(key);
    closeTemplateDialog();
    await handOverToChat(conversation, project.id, prompt);
  } catch (error) {
    showToast(errorText(error) || 'Could not start project', 'error');
    if (button.isConnected) {
      button.disabled = false;
      button.textContent = previous || 'Start project';
    }
  }
}

// Sign-out: the next account asks the service afresh.
export function forgetTemplates() {
  closeTemplateDialog();
  Object.assign(tmpl, { enabled: false, wizardEnabled: false, categories: [], choices: {} });
  startMemos.clear();
  connected = new Set();
}

export const templateDialogKey = {
  order: 15,
  handle(e, ctx) {
    if (ctx.mod || e.key !== 'Escape' || !templateDialogOpen()) return false;
    e.preventDefault();
    closeTemplateDialog();
    return true;
  },
};
