// The editor's model menu for the assistant: the chat's catalogue with
// shared favourites, a search, and the chosen model kept in the store until
// the task is saved.
import { themeRequest } from '../core/proxy.js';
import { escapeHtml } from '../core/text.js';
import { closestGenerated } from '../core/markup.js';
import { loadModelCatalog, lockedModelItem, modelProviderIcon, modelState, openModelUpgradeModal, priceLabel, setModelPrefs } from './shared.js';
import { modelChipName, modelDisplayName, modelMenuSections, toggledFavorites } from './models.js';
import { taskStore } from './store.js';

const MENU_ROOM = 346;
const EDGE = 8;
const GAP = 6;

const el = (id) => document.getElementById(id);

// The task variant of the model chip.
export function modelChip(id) {
  if (!id) return '';
  const { catalog, loaded } = modelState();
  return `<span class="task-model-chip" title="Model: ${escapeHtml(id)}">${modelProviderIcon(id)}`
    + `<span class="task-model-chip-name">${escapeHtml(modelChipName(id, catalog, loaded))}</span></span>`;
}

// The editor's model row (shown while the assistant is the assignee).
export function modelRowMarkup(visible) {
  return `<div id="tasks-model-row" class="task-model-row${visible ? '' : ' hidden'}">`
    + '<button type="button" id="tasks-model-btn" class="task-model-btn" onclick="tasksToggleModelMenu()">'
    + '<span id="tasks-model-icon" class="task-model-icon"></span><span id="tasks-model-label" class="task-model-label">Default</span><i class="bi bi-chevron-down"></i></button>'
    + '<div id="tasks-model-menu" class="task-model-menu hidden">'
    + '<input id="tasks-model-search" class="task-model-search" type="text" placeholder="Search models…" autocomplete="off" oninput="tasksFilterModels(this)">'
    + '<div id="tasks-model-list" class="task-model-list"></div></div></div>';
}

export function refreshModelButton() {
  const id = taskStore.get().modalBuiltinModel;
  const label = el('tasks-model-label');
  const icon = el('tasks-model-icon');
  if (label) label.textContent = modelDisplayName(id, modelState().catalog);
  if (icon) icon.innerHTML = id ? modelProviderIcon(id) : '<i class="bi bi-cpu"></i>';
}

function item(model, chosen, favorites) {
  if (model.allowed === false) return lockedModelItem(model, 'data-tasks-model');
  const id = String(model.id ?? '');
  const fav = favorites.includes(id);
  return `<button type="button" class="qc-model-item${id === chosen ? ' active' : ''}" data-tasks-model="${escapeHtml(id)}">`
    + `${modelProviderIcon(id)}<span class="qc-mi-text"><span class="qc-mi-name">${escapeHtml(model.name || id)}</span>`
    + `<span class="qc-mi-id">${escapeHtml(id)}</span>${priceLabel(model, modelState().showCost)}</span>`
    + `<span class="qc-model-fav${fav ? ' is-fav' : ''}" role="button" tabindex="0" data-tasks-fav="${escapeHtml(id)}" aria-pressed="${fav}" `
    + `title="${fav ? 'Remove from favorites' : 'Add to favorites'}"><i class="bi ${fav ? 'bi-star-fill' : 'bi-star'}"></i></span></button>`;
}

export function modelListMarkup(search) {
  const { catalog, loaded, favorites } = modelState();
  const sections = modelMenuSections({ catalog, loaded, favorites, search });
  if (sections.loading) return '<div class="qc-model-empty">Loading models…</div>';
  const chosen = taskStore.get().modalBuiltinModel || '';
  let out = `<button type="button" class="qc-model-item${chosen ? '' : ' active'}" data-tasks-model="">`
    + '<i class="bi bi-cpu qc-mi-default"></i><span class="qc-mi-text"><span class="qc-mi-name">Default</span><span class="qc-mi-id">server default model</span></span></button>';
  if (sections.favorites.length) {
    out += '<div class="qc-model-group">Favorites</div>';
    out += sections.favorites.map((m) => item(m, chosen, favorites)).join('');
    if (sections.others.length) out += '<div class="qc-model-divider"></div>';
  }
  out += sections.others.map((m) => item(m, chosen, favorites)).join('');
  if (!sections.matched) out += '<div class="qc-model-empty">No models match that search.</div>';
  return out;
}

const currentSearch = () => el('tasks-model-search')?.value ?? '';

function drawList(search = currentSearch()) {
  const list = el('tasks-model-list');
  if (list) list.innerHTML = modelListMarkup(search);
}

const menuOpen = () => {
  const menu = el('tasks-model-menu');
  return Boolean(menu && !menu.classList.contains('hidden'));
};

export function closeModelMenu() {
  const menu = el('tasks-model-menu');
  if (!menu) return;
  menu.classList.add('hidden');
  for (const prop of ['position', 'left', 'top', 'zIndex']) menu.style[prop] = '';
}

// Fixed under the button (or above it when there is no room below), kept
// inside the window.
export function menuPlacement(button, menu, viewport) {
  const left = Math.max(EDGE, Math.min(button.left, viewport.width - EDGE - menu.width));
  const above = button.bottom + MENU_ROOM > viewport.height && button.top > MENU_ROOM;
  const top = above ? button.top - GAP - menu.height : button.bottom + GAP;
  return { left, top };
}

function position(menu, button) {
  const r = button.getBoundingClientRect();
  menu.style.position = 'fixed';
  menu.style.zIndex = '10002';
  const size = { width: menu.offsetWidth, height: menu.offsetHeight };
  const { left, top } = menuPlacement(r, size, { width: window.innerWidth, height: window.innerHeight });
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
}

export async function loadModelFavorites() {
  try {
    const answer = await themeRequest('GET', '/app/settings/advanced');
    const settings = answer?.advanced_settings ?? {};
    setModelPrefs({
      favoriteModels: Array.isArray(settings.favorite_models) ? [...settings.favorite_models] : [],
      showModelCost: settings.show_model_cost !== false,
    });
    if (menuOpen()) drawList();
  } catch {
    /* the favourites stay as they were */
  }
}

export async function tasksToggleModelMenu() {
  const menu = el('tasks-model-menu');
  const button = el('tasks-model-btn');
  if (!menu || !button) return;
  wireModelMenuCloser();
  if (menuOpen()) {
    closeModelMenu();
    return;
  }
  drawList('');
  menu.classList.remove('hidden');
  position(menu, button);
  const search = el('tasks-model-search');
  if (search) search.value = '';
  setTimeout(() => el('tasks-model-search')?.focus(), 20);
  await loadModelCatalog();
  if (menuOpen()) drawList();
  loadModelFavorites();
}

export function tasksFilterModels(input) {
  drawList(input?.value ?? '');
}

export function tasksSelectModel(id) {
  taskStore.set({ modalBuiltinModel: id || '' });
  refreshModelButton();
  closeModelMenu();
}

export function tasksToggleFavoriteModel(id) {
  if (!id) return;
  const favorites = toggledFavorites(modelState().favorites, id);
  setModelPrefs({ favoriteModels: favorites });
  drawList();
  themeRequest('POST', '/app/settings/advanced', { favorite_models: favorites }).catch(() => {});
}

// Delegated clicks on the menu's items and stars.
export function onModelMenuClick(e) {
  const star = closestGenerated(e.target, '[data-tasks-fav]');
  if (star) {
    e.stopPropagation();
    tasksToggleFavoriteModel(star.getAttribute('data-tasks-fav'));
    return true;
  }
  const choice = closestGenerated(e.target, '[data-tasks-model]');
  if (!choice) return false;
  if (choice.getAttribute('data-locked') === '1') {
    closeModelMenu();
    openModelUpgradeModal(choice.getAttribute('data-tasks-model'), choice.getAttribute('data-lock-reason'));
  } else {
    tasksSelectModel(choice.getAttribute('data-tasks-model'));
  }
  return true;
}

export const shownModelMenu = () => (menuOpen() ? el('tasks-model-menu') : null);

export const insideModelMenu = (target) => Boolean(target?.closest?.('#tasks-model-menu, #tasks-model-btn'));

let closerWired = false;

// A scroll outside the menu or a window resize closes it.
export function wireModelMenuCloser() {
  if (closerWired) return;
  closerWired = true;
  document.addEventListener('scroll', (e) => {
    if (menuOpen() && !e.target?.closest?.('#tasks-model-menu')) closeModelMenu();
  }, true);
  window.addEventListener('resize', () => closeModelMenu());
}
