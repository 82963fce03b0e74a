// The model menu of a runbook step: one floating list shared by every step,
// on the chat's model catalogue and the favourites the chat and task menus
// share (kept in the advanced settings).
import { escapeHtml as esc } from '../core/text.js';
import { themeRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import * as chat from '../chat/index.js';
import { runbookStore } from './store.js';

const MENU_WIDTH = 320;
const MENU_MAX_HEIGHT = 340;
const GAP = 4;

const catalog = () => chat.chatStore?.get().modelCatalog ?? [];
const favorites = () => chat.chatStore?.get().favoriteModels ?? [];
const showCost = () => chat.chatStore?.get().showModelCost !== false;
const nameOf = (id) => (chat.modelName ? chat.modelName(id) : catalog().find((m) => m.id === id)?.name) || String(id).split('/').pop();
const icon = (id) => (chat.providerIconMarkup ? chat.providerIconMarkup(id) : '');
const locked = (m) => m.allowed === false;
const reasonOf = (m) => (m.lockReason === 'needs_credit' ? 'needs_credit' : 'needs_key');

export function modelButtonLabel(model) {
  if (!model) return '<i class="bi bi-cpu"></i><span>Default</span>';
  return `${icon(model)}<span>${esc(nameOf(model))}</span>`;
}

// The sections for a search text: favourites first, then the rest, locked last, at most 100.
export function menuSections(models, favs, filter) {
  if (chat.modelMenuSections) return chat.modelMenuSections(models, favs, filter);
  const q = String(filter || '').trim().toLowerCase();
  const matches = models.filter((m) => !q || m.id.toLowerCase().includes(q) || String(m.name || '').toLowerCase().includes(q));
  const favSet = new Set(favs);
  const rest = matches.filter((m) => !favSet.has(m.id));
  return {
    favorites: matches.filter((m) => favSet.has(m.id)),
    others: [...rest.filter((m) => !locked(m)), ...rest.filter(locked)].slice(0, 100),
    empty: matches.length === 0,
  };
}

let menu = null; // {el, button, stepId, onChoose}

function itemMarkup(m, current) {
  const fav = favorites().includes(m.id);
  const cost = chat.modelCostLine ? chat.modelCostLine(m, showCost()) : '';
  const lock = locked(m)
    ? (reasonOf(m) === 'needs_credit'
      ? '<span class="rbk-lock" title="Add credit to use this model — tap to set up"><i class="bi bi-lock"></i>Needs credit</span>'
      : '<span class="rbk-lock" title="Requires an OpenRouter key — tap to set up"><i class="bi bi-lock"></i>Requires key</span>')
    : `<button type="button" class="rbk-star${fav ? ' on' : ''}" title="${fav ? 'Remove from favorites' : 'Add to favorites'}" data-rbk-model-fav="${esc(m.id)}"><i class="bi bi-star${fav ? '-fill' : ''}"></i></button>`;
  return `<div class="rbk-model-item${m.id === current ? ' active' : ''}" role="menuitem" tabindex="0" data-rbk-model-pick="${esc(m.id)}"${locked(m) ? ` data-locked="1" data-lock-reason="${reasonOf(m)}"` : ''}>
    ${icon(m.id)}<span class="rbk-model-text"><span>${esc(m.name || m.id)}</span><span class="rbk-mono">${esc(m.id)}</span>${cost ? `<span class="rbk-model-cost">${esc(cost)}</span>` : ''}</span>${lock}
  </div>`;
}

function listMarkup(filter) {
  const s = runbookStore.get();
  const current = s.modelPickerCurrent || '';
  if (!chat.chatStore?.get().modelCatalogLoaded) return '<p class="text-muted rbk-model-note">Loading models…</p>';
  const { favorites: favs, others, empty } = menuSections(catalog(), favorites(), filter);
  const q = String(filter || '').trim().toLowerCase();
  const showDefault = !q || 'default'.includes(q) || 'inherit task / team default'.includes(q);
  let out = showDefault ? `<div class="rbk-model-item${current ? '' : ' active'}" role="menuitem" tabindex="0" data-rbk-model-pick="">
      <i class="bi bi-cpu"></i><span class="rbk-model-text"><span>Default</span><span class="text-muted">inherit task / team default</span></span></div>` : '';
  if (favs.length) out += `<div class="rbk-model-head">Favorites</div>${favs.map((m) => itemMarkup(m, current)).join('')}<div class="rbk-model-divider"></div>`;
  out += others.map((m) => itemMarkup(m, current)).join('');
  if (empty && !showDefault) out = '<p class="text-muted rbk-model-note">No models match that search.</p>';
  return out;
}

function renderList() {
  if (!menu) return;
  const search = menu.el.querySelector('#rbk-model-search');
  menu.el.querySelector('.rbk-model-list').innerHTML = listMarkup(search?.value || '');
}

function place() {
  if (!menu) return;
  const r = menu.button.getBoundingClientRect();
  const below = window.innerHeight - r.bottom;
  let top = r.bottom + GAP;
  if (below < MENU_MAX_HEIGHT + GAP && r.top >= MENU_MAX_HEIGHT + GAP) top = r.top - GAP - Math.min(MENU_MAX_HEIGHT, menu.el.offsetHeight || MENU_MAX_HEIGHT);
  const left = Math.max(8, Math.min(r.left, window.innerWidth - 8 - MENU_WIDTH));
  menu.el.style.top = `${top}px`;
  menu.el.style.left = `${left}px`;
}

// Hidden, not removed: the one element serves every step.
export function closeModelMenu() {
  if (!menu?.stepId) return false;
  const { el, button } = menu;
  // Focus inside a hidden menu would be nowhere: it goes back to the step's button.
  const hadFocus = el.contains(document.activeElement);
  el.classList.add('hidden');
  menu = { el };
  if (hadFocus && button?.isConnected) button.focus();
  runbookStore.set({ modelPickerItemId: null, modelPickerCurrent: null });
  return true;
}

export const modelMenuOpen = () => Boolean(menu?.stepId);

async function refreshFavorites() {
  try {
    const data = await themeRequest('GET', '/app/settings/advanced');
    const adv = data?.advanced_settings ?? data ?? {};
    chat.chatStore?.set({
      favoriteModels: Array.isArray(adv.favorite_models) ? adv.favorite_models : favorites(),
      showModelCost: adv.show_model_cost !== false,
    });
  } catch {
    /* the favourites stay as they were */
  }
}

export function openModelMenu(button, onChoose) {
  const stepId = button.getAttribute('data-rbk-step-model');
  if (menu?.stepId === stepId) {
    closeModelMenu();
    return;
  }
  const step = (runbookStore.get().current?.steps || []).find((st) => String(st.id) === String(stepId));
  let el = menu?.el || document.getElementById('rbk-model-menu');
  if (!el) {
    el = document.createElement('div');
    el.id = 'rbk-model-menu';
    el.className = 'rbk-model-menu';
    // The search field keeps its own role; the list under it is the menu,
    // whose items the arrows and Enter reach as in the composer's menu.
    el.innerHTML = '<input id="rbk-model-search" class="rbk-model-search" type="text" placeholder="Search models…" aria-label="Search models" data-menu-for="rbk-model-list" autocomplete="off">'
      + '<div id="rbk-model-list" class="rbk-model-list" role="menu" aria-label="Models"></div>';
    el.querySelector('#rbk-model-search').addEventListener('input', () => renderList());
    el.addEventListener('click', (e) => onMenuClick(e));
    document.body.appendChild(el);
  }
  el.classList.remove('hidden');
  el.querySelector('#rbk-model-search').value = '';
  menu = { el, button, stepId, onChoose };
  runbookStore.set({ modelPickerItemId: stepId, modelPickerCurrent: step?.builtin_model || '' });
  renderList();
  place();
  Promise.all([chat.loadModelCatalog?.(), refreshFavorites()]).then(() => {
    if (menu?.stepId === stepId) {
      renderList();
      relabelButtons();
    }
  });
  setTimeout(() => el.querySelector('#rbk-model-search')?.focus(), 30);
}

function onMenuClick(e) {
  const t = e.target;
  const star = t.closest?.('[data-rbk-model-fav]');
  if (star) {
    e.stopPropagation();
    const id = star.getAttribute('data-rbk-model-fav');
    const favs = favorites().includes(id) ? favorites().filter((f) => f !== id) : [id, ...favorites()];
    chat.chatStore?.set({ favoriteModels: favs });
    renderList();
    themeRequest('POST', '/app/settings/advanced', { favorite_models: favs }).catch(() => {});
    return;
  }
  const item = t.closest?.('[data-rbk-model-pick]');
  if (!item || !menu?.stepId) return;
  const model = item.getAttribute('data-rbk-model-pick');
  const { stepId, onChoose } = menu;
  closeModelMenu();
  if (item.getAttribute('data-locked') === '1') {
    callHandler('openModelUpgradeModal', model, item.getAttribute('data-lock-reason'));
    return;
  }
  onChoose(stepId, model);
}

// After the catalogue arrives every step's button is relabelled.
export function relabelButtons() {
  for (const btn of document.querySelectorAll('[data-rbk-step-model]')) {
    const step = (runbookStore.get().current?.steps || []).find((st) => String(st.id) === btn.getAttribute('data-rbk-step-model'));
    if (step) btn.innerHTML = modelButtonLabel(step.builtin_model);
  }
}

export const followScroll = () => { if (modelMenuOpen()) place(); };
export const insideModelMenu = (t) => Boolean(menu?.el?.contains(t) || menu?.button?.contains(t));
