// The Navigator's order and visibility, and its settings dialog.
import Sortable from 'sortablejs';
import { escapeHtml as esc } from '../core/text.js';
import { readSetting, removeSetting, writeSetting } from '../core/storage.js';
import { isVisible, orderIds, prefsFromDialog, readPrefs } from './prefs.js';

const itemsHost = () => document.getElementById('sidebar-nav-items');
const items = () => [...(itemsHost()?.querySelectorAll(':scope > [data-nav-id]') ?? [])];
let defaultOrder = null;
let sortable = null;
let availability = () => false;

// `fn(id)` says whether a soft-default item is available (agents: an agent exists).
export function setAvailability(fn) {
  availability = fn;
}

export const readStoredPrefs = () => readPrefs(readSetting('cvn_desktop_nav_menu_prefs'));

export function captureDefaultOrder() {
  if (!defaultOrder) defaultOrder = items().map((el) => el.getAttribute('data-nav-id'));
}

function reorder(ids) {
  const host = itemsHost();
  const byId = new Map(items().map((el) => [el.getAttribute('data-nav-id'), el]));
  for (const id of ids) if (byId.has(id)) host.appendChild(byId.get(id));
}

// Items whose own feature shows them (Gleanwire, Computer) keep the skeleton's
// "hidden" class until that feature's check removes it; the preferences then
// decide on top of it. The soft-default items are the preferences' alone.
export function applyNavigatorPrefs() {
  const host = itemsHost();
  if (!host) return;
  captureDefaultOrder(); // before the first stored order moves anything
  const prefs = readStoredPrefs();
  if (prefs.order.length) reorder(orderIds(items().map((el) => el.getAttribute('data-nav-id')), prefs.order));
  for (const el of items()) {
    const id = el.getAttribute('data-nav-id');
    if (id === 'agents' || id === 'inbox') el.classList.remove('hidden');
    el.style.display = isVisible(id, prefs, availability) ? '' : 'none';
  }
}

const shownNow = (el) => el.style.display !== 'none' && !el.classList.contains('hidden');

function rowMarkup(el) {
  const id = el.getAttribute('data-nav-id');
  const icon = el.querySelector('.sidebar-item-icon')?.className ?? 'bi bi-circle';
  const label = el.querySelector('.sidebar-item-label')?.textContent || id;
  const shown = el.style.display !== 'none';
  return `<li class="desktop-nav-settings-item${shown ? '' : ' is-hidden'}" data-nav-id="${esc(id)}">
    <span class="nav-set-handle" title="Drag to reorder"><i class="bi bi-grip-vertical"></i></span>
    <i class="nav-set-icon ${esc(icon.replace('sidebar-item-icon', '').trim())}"></i>
    <span class="nav-set-label">${esc(label)}</span>
    <button type="button" class="nav-set-toggle" title="${shown ? 'Hide' : 'Show'}"><i class="bi ${shown ? 'bi-eye' : 'bi-eye-slash'}"></i></button>
  </li>`;
}

function saveFromDialog() {
  const rows = [...document.querySelectorAll('#nav-settings-list .desktop-nav-settings-item')]
    .map((li) => ({ id: li.getAttribute('data-nav-id'), shown: !li.classList.contains('is-hidden') }));
  writeSetting('cvn_desktop_nav_menu_prefs', JSON.stringify(prefsFromDialog(rows, availability)));
  applyNavigatorPrefs();
}

function buildList() {
  const body = document.querySelector('#modal-nav-settings .quick-overlay-body');
  if (!body) return;
  body.innerHTML = `<p class="nav-settings-lead">Drag to reorder. Toggle to show or hide. Agents stays hidden until you have an agent (or turn it on here).</p>
    <ul id="nav-settings-list" class="nav-settings-list">${items().map(rowMarkup).join('')}</ul>
    <div class="nav-settings-actions"><button type="button" class="btn-secondary" onclick="desktopNavSettingsReset()">Reset to default</button>
      <button type="button" class="btn-primary" onclick="closeModal('modal-nav-settings')">Done</button></div>`;
  sortable?.destroy();
  sortable = null;
  try {
    sortable = Sortable.create(body.querySelector('#nav-settings-list'), {
      handle: '.nav-set-handle', animation: 150, ghostClass: 'nav-set-ghost', onEnd: saveFromDialog,
    });
  } catch {
    /* the toggles still work */
  }
}

export function openNavSettings(e) {
  e?.preventDefault();
  e?.stopPropagation();
  buildList();
  document.getElementById('modal-nav-settings')?.classList.remove('hidden');
}

export function onNavSettingsClick(e) {
  const toggle = e.target?.closest?.('#nav-settings-list .nav-set-toggle');
  if (!toggle) return false;
  const li = toggle.closest('.desktop-nav-settings-item');
  const hidden = !li.classList.contains('is-hidden');
  li.classList.toggle('is-hidden', hidden);
  toggle.title = hidden ? 'Show' : 'Hide';
  toggle.innerHTML = `<i class="bi ${hidden ? 'bi-eye-slash' : 'bi-eye'}"></i>`;
  saveFromDialog();
  return true;
}

export function desktopNavSettingsReset() {
  removeSetting('cvn_desktop_nav_menu_prefs');
  if (defaultOrder) reorder(defaultOrder);
  applyNavigatorPrefs();
  buildList();
}

export const navItemShown = shownNow;
