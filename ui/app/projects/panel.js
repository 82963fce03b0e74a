// The Projects panel: the list, one project's dashboard, and the clicks and
// keys inside its root.
import { injectStyle } from '../core/style-block.js';
import { showToast } from '../core/toast.js';
import { errorText } from '../bridge.js';
import { switchPanel } from '../shell/panels.js';
import { callHandler } from '../core/registry.js';
import { projectStore } from './store.js';
import * as api from './api.js';
import { kindByKey, withoutSectionItem, itemLabel } from './logic.js';
import { listMarkup, errorMarkup, dashboardMarkup, headMarkup, sectionInnerMarkup } from './views.js';
import { openItemInPanel } from './open-item.js';
import projectsCss from './projects.css?inline';

const root = () => document.getElementById('projects-root');
const state = () => projectStore.get();

export function injectProjectStyles() {
  injectStyle('prj-desktop-styles', projectsCss);
}

// Each list or dashboard load is a generation: an answer that arrives after
// the user moved on (back to the list, another project) is dropped.
let generation = 0;

export async function loadList() {
  const mine = ++generation;
  projectStore.set({ view: 'list', current: null });
  const el = root();
  if (el) el.innerHTML = '<div class="prj-loading">Loading projects…</div>';
  try {
    const answer = await api.fetchProjects();
    if (mine !== generation) return;
    projectStore.set({
      projects: Array.isArray(answer?.projects) ? answer.projects.filter((p) => p && p.id != null) : [],
      wizardEnabled: answer?.projectWizard === true,
    });
    renderList();
  } catch (error) {
    if (mine !== generation) return;
    const r = root();
    if (r) r.innerHTML = errorMarkup(errorText(error) || 'Could not load projects.');
  }
}

export function renderList() {
  const el = root();
  if (el && state().view === 'list') el.innerHTML = listMarkup(state());
}

export async function openDashboard(id) {
  const mine = ++generation;
  projectStore.set({ view: 'dashboard', current: null });
  const el = root();
  if (el) el.innerHTML = '<div class="prj-loading">Loading…</div>';
  try {
    const answer = await api.fetchDashboard(id);
    if (mine !== generation) return;
    const project = answer?.project && typeof answer.project === 'object' ? answer.project : { id };
    const sections = answer?.sections && typeof answer.sections === 'object' ? answer.sections : {};
    projectStore.set({ current: { project: { ...project, id: project.id ?? id }, sections } });
    renderDashboard();
  } catch (error) {
    if (mine !== generation) return;
    const r = root();
    if (r) r.innerHTML = errorMarkup(errorText(error) || 'Could not load the project.');
  }
}

export function renderDashboard() {
  const el = root();
  const { current, view } = state();
  if (el && view === 'dashboard' && current) el.innerHTML = dashboardMarkup(current);
}

export function renderHead() {
  const head = root()?.querySelector('[data-prj-head]');
  const { current } = state();
  if (head && current) head.innerHTML = headMarkup(current.project);
}

export function renderSection(key) {
  const el = root()?.querySelector(`[data-section="${key}"]`);
  const { current } = state();
  const kind = kindByKey(key);
  if (el && current && kind) el.innerHTML = sectionInnerMarkup(kind, current.sections[key]);
}

// Changes one section of the open dashboard and redraws only it.
export function updateSection(projectId, key, change) {
  const { current } = state();
  if (!current || String(current.project.id) !== String(projectId)) return;
  projectStore.set({ current: { ...current, sections: { ...current.sections, [key]: change(current.sections[key] ?? { items: [], total: 0 }) } } });
  renderSection(key);
}

async function removeFromProject(key, itemId) {
  const { current } = state();
  const kind = kindByKey(key);
  if (!current || !kind) return;
  const projectId = current.project.id;
  updateSection(projectId, key, (s) => withoutSectionItem(s, itemId));
  try {
    if (kind.type === 'stash') await api.stashOut(projectId, itemId);
    else await api.assignItem(kind.type, itemId, null);
  } catch (error) {
    showToast(errorText(error) || 'Could not update project.', 'error');
    if (state().current && String(state().current.project.id) === String(projectId)) openDashboard(projectId);
  }
}

// A kind's own panel, filtered to this project.
async function openSection(key) {
  const id = state().current?.project.id;
  if (id === undefined) return;
  switch (key) {
    case 'tasks':
      callHandler('tasksFilterByProject', String(id));
      return switchPanel('tasks');
    case 'pages':
      callHandler('pagesFilterByProject', String(id));
      return switchPanel('pages');
    case 'files':
      callHandler('filesFilterByProject', String(id));
      return switchPanel('files');
    case 'stash':
      return callHandler('stashFilterByProject', String(id));
    default:
      return undefined;
  }
}

function openRow(key, itemId) {
  const kind = kindByKey(key);
  const item = state().current?.sections[key]?.items?.find((x) => String(x.id) === String(itemId));
  if (!kind || !item) return;
  const label = kind.type === 'file' ? (item.original_name || item.filename || '') : itemLabel(kind.type, item);
  openItemInPanel(kind.type, item.id, { label, showFiles: true })?.catch?.((e) => console.error('[BF] open failed:', e));
}

// The dialogs the panel's buttons open; they redraw the panel when done, so
// index.js hands them in rather than the two importing each other.
const dialogs = { openProjectDialog() {}, openDeleteDialog() {}, openAddDialog() {} };

export function setPanelDialogs(openers) {
  Object.assign(dialogs, openers);
}

// The nearest element with a panel attribute takes the click, so the × of a
// row never opens the row.
const ACTIONABLE = '[data-open],[data-action],[data-open-section],[data-open-item],[data-remove],[data-add]';

function act(el) {
  if (el.hasAttribute('data-remove')) return removeFromProject(el.getAttribute('data-kind'), el.getAttribute('data-remove'));
  if (el.hasAttribute('data-add')) return dialogs.openAddDialog(state().current, el.getAttribute('data-add'));
  if (el.hasAttribute('data-open')) return openDashboard(el.getAttribute('data-open'));
  if (el.hasAttribute('data-open-section')) return openSection(el.getAttribute('data-open-section'));
  if (el.hasAttribute('data-open-item')) return openRow(el.getAttribute('data-kind'), el.getAttribute('data-open-item'));
  switch (el.getAttribute('data-action')) {
    case 'new': return dialogs.openProjectDialog({ mode: 'new' });
    case 'wizard': return dialogs.openProjectDialog({ mode: 'new', ai: true });
    case 'back': return loadList();
    case 'edit': return state().current ? dialogs.openProjectDialog({ mode: 'edit', project: state().current.project }) : undefined;
    case 'delete': return state().current ? dialogs.openDeleteDialog(state().current.project) : undefined;
    default: return undefined;
  }
}

function actionable(target) {
  const r = root();
  const el = target?.closest?.(ACTIONABLE);
  return r && el && r.contains(el) ? el : null;
}

function onDocumentClick(e) {
  const el = actionable(e.target);
  if (el) act(el);
}

// Enter or Space on a focusable card, section title or row acts like a click.
function onDocumentKey(e) {
  if (e.key !== 'Enter' && e.key !== ' ') return;
  const el = actionable(e.target);
  if (!el || el !== e.target || el.tagName === 'BUTTON') return;
  e.preventDefault();
  act(el);
}

let bound = false;

export function bootProjects() {
  injectProjectStyles();
  if (!bound) {
    bound = true;
    document.addEventListener('click', onDocumentClick);
    document.addEventListener('keydown', onDocumentKey);
  }
  return loadList();
}
