// The composer's model menu: the default item, favourites, the other
// models (locked ones last), prices, and choosing a model.
import { escapeHtml } from '../core/text.js';
import { themeRequest } from '../core/proxy.js';
import { writeSetting, removeSetting } from '../core/storage.js';
import { closestGenerated } from '../core/markup.js';
import { chatStore, MODEL_KEY } from './store.js';
import { loadModelCatalog, modelMenuSections, isLocked, lockReason } from './model-catalog.js';
import { modelCostLine } from './format.js';
import { providerIconMarkup } from './model-icons.js';
import { modelButtonInner } from './composer-markup.js';
import { menuIsOpen, setMenuOpen } from './menus.js';
import { callChatHook } from './hooks.js';
import { focusComposer } from './composer.js';
import { openModelUpgradeModal } from './upgrade-modal.js';

const LOCK_TEXT = { needs_credit: 'Add credit to use this model', needs_key: 'Requires an OpenRouter key' };
const LOCK_BADGE = { needs_credit: 'Needs credit', needs_key: 'Requires key' };

// A model the user cannot use yet, keyed by `attr` (the task editor's menu
// shares it). In a `role="menu"` list it is a menu item; in a list of plain
// buttons it is a button like its neighbours.
export function lockedModelItemMarkup(m, attr = 'data-qc-model', { inMenu = false } = {}) {
  const name = escapeHtml(m?.name || m?.id || '');
  const id = escapeHtml(m?.id ?? '');
  const reason = lockReason(m ?? {});
  const [open, close] = inMenu ? ['<div role="menuitem" tabindex="0"', '</div>'] : ['<button type="button"', '</button>'];
  return `${open} class="qc-model-item qc-model-item-locked" ${attr}="${id}" data-locked="1" data-lock-reason="${reason}" title="${escapeHtml(`${LOCK_TEXT[reason]} — click to set up`)}">`
    + `${providerIconMarkup(m?.id)}<span class="qc-mi-text"><span class="qc-mi-name">${name}</span><span class="qc-mi-id">${id}</span></span>`
    + `<span class="qc-mi-lock" title="${escapeHtml(LOCK_TEXT[reason])}"><i class="bi bi-lock-fill"></i> ${LOCK_BADGE[reason]}</span>${close}`;
}

function itemMarkup(m, s) {
  const name = escapeHtml(m.name || m.id);
  const id = escapeHtml(m.id);
  if (isLocked(m)) return lockedModelItemMarkup(m, 'data-qc-model', { inMenu: true });
  const fav = s.favoriteModels.includes(m.id);
  const cost = modelCostLine(m, s.showModelCost);
  return `<div class="qc-model-item${s.model === m.id ? ' active' : ''}" role="menuitem" tabindex="0" data-qc-model="${id}">`
    + `${providerIconMarkup(m.id)}<div class="qc-mi-text"><div class="qc-mi-name">${name}</div><div class="qc-mi-id">${id}</div>`
    + (cost ? `<div class="qc-mi-cost" title="Input / output price per 1M tokens (includes our markup)">${escapeHtml(cost)}</div>` : '')
    + '</div>'
    + `<span class="qc-mi-star${fav ? ' is-fav' : ''}" role="button" tabindex="0" aria-pressed="${fav}" data-qc-fav="${id}" title="${fav ? 'Remove from favorites' : 'Add to favorites'}" aria-label="Favorite"><i class="bi ${fav ? 'bi-star-fill' : 'bi-star'}"></i></span></div>`;
}

export function modelListMarkup(s, filter) {
  if (!s.modelCatalogLoaded) {
    if (s.modelCatalogError) {
      return '<div class="qc-menu-note qc-menu-error">Could not load models. <button type="button" class="qc-link-btn" onclick="quickChatRetryModels()">Retry</button></div>';
    }
    return '<div class="qc-menu-note">Loading models…</div>';
  }
  const { favorites, others, empty } = modelMenuSections(s.modelCatalog, s.favoriteModels, filter);
  let out = `<div class="qc-model-item${s.model ? '' : ' active'}" role="menuitem" tabindex="0" data-qc-model="">`
    + '<span class="qc-mi-default"><i class="bi bi-cpu"></i></span><div class="qc-mi-text"><div class="qc-mi-name">Default</div><div class="qc-mi-id">server default model</div></div></div>';
  if (favorites.length) {
    out += '<div class="qc-menu-header">Favorites</div>' + favorites.map((m) => itemMarkup(m, s)).join('');
    if (others.length) out += '<div class="qc-menu-divider"></div>';
  }
  out += others.map((m) => itemMarkup(m, s)).join('');
  if (empty) out += '<div class="qc-menu-note">No models match that search.</div>';
  return out;
}

function drawModelList() {
  const list = document.getElementById('qc-model-list');
  if (!list) return;
  const filter = document.getElementById('qc-model-search')?.value || '';
  list.innerHTML = modelListMarkup(chatStore.get(), filter);
  // A menu while it holds models; a note while they load or failed to.
  if (list.querySelector('[role="menuitem"]')) list.setAttribute('role', 'menu');
  else list.removeAttribute('role');
}

export async function quickChatToggleModelMenu() {
  if (menuIsOpen('model')) {
    setMenuOpen('model', false);
    return;
  }
  setMenuOpen('model', true);
  const search = document.getElementById('qc-model-search');
  if (search) search.value = '';
  drawModelList();
  // Typing filters at once; Down goes on into the list.
  search?.focus();
  await loadModelCatalog();
  refreshModelButton(); // the catalogue's name for the chosen model
  if (menuIsOpen('model')) drawModelList();
}

export async function quickChatRetryModels() {
  chatStore.set({ modelCatalogError: false });
  drawModelList();
  await loadModelCatalog();
  if (menuIsOpen('model')) drawModelList();
}

export function quickChatFilterModels() {
  drawModelList();
}

export function refreshModelButton() {
  const btn = document.getElementById('qc-model-btn');
  if (btn) btn.innerHTML = modelButtonInner(chatStore.get().model);
}

export function quickChatSelectModel(id) {
  const model = typeof id === 'string' ? id : '';
  chatStore.set({ model });
  if (model) writeSetting(MODEL_KEY, model);
  else removeSetting(MODEL_KEY);
  setMenuOpen('model', false);
  refreshModelButton();
  callChatHook('liveAnnounceModel', model);
  focusComposer();
}

export function toggleFavouriteModel(id) {
  const favs = chatStore.get().favoriteModels;
  const next = favs.includes(id) ? favs.filter((f) => f !== id) : [id, ...favs];
  chatStore.set({ favoriteModels: next });
  drawModelList();
  themeRequest('POST', '/app/settings/advanced', { favorite_models: next }).catch(() => {});
}

// The menu's clicks, delegated: a star toggles a favourite, an item selects
// its model, a locked one opens the upgrade dialog.
export function onModelMenuClick(e) {
  const star = closestGenerated(e.target, '[data-qc-fav]');
  if (star) {
    e.stopPropagation();
    toggleFavouriteModel(star.getAttribute('data-qc-fav'));
    return true;
  }
  const item = closestGenerated(e.target, '[data-qc-model]');
  if (!item) return false;
  if (item.getAttribute('data-locked') === '1') {
    setMenuOpen('model', false);
    openModelUpgradeModal(item.getAttribute('data-qc-model'), item.getAttribute('data-lock-reason'));
  } else {
    quickChatSelectModel(item.getAttribute('data-qc-model'));
  }
  return true;
}
