// The base-font list box of the theme section: a trigger showing the current
// font in its own face, and a searchable menu of the 74 fonts, driven by
// keyboard or mouse.
import { escapeHtml } from '../core/text.js';
import { filterFonts, fontById, isKnownFont } from '../../lib/theme-presets/index.js';
import { themeStore } from './store.js';
import { selectFont } from './sync.js';

const MENU_HEIGHT = 320;

// The highlight after a step of `delta`, wrapping at both ends; -1 with no items.
export function stepHighlight(index, count, delta) {
  if (count <= 0) return -1;
  if (index < 0) return delta > 0 ? 0 : count - 1;
  return (((index + delta) % count) + count) % count;
}

// Opens upwards when the room below is short of the menu and the room above is larger.
export const opensUpwards = (below, above) => below < MENU_HEIGHT && above > below;

const fontStyle = (font) => `font-family:${escapeHtml(font.stack)}`;

export function fontPickerMarkup() {
  const current = fontById(themeStore.get().font);
  return `
  <div class="cv-dtfont" id="cv-dtfont">
    <button id="cv-dtfont-btn" class="cv-dtfont-btn" type="button" aria-haspopup="listbox" aria-expanded="false">
      <span id="cv-dtfont-label" class="cv-dtfont-label" style="${fontStyle(current)}">${escapeHtml(current.label)}</span>
      <span class="cv-dtfont-caret" aria-hidden="true">▾</span>
    </button>
    <div id="cv-dtfont-menu" class="cv-dtfont-menu hidden" role="listbox" aria-label="Base font">
      <input id="cv-dtfont-search" class="cv-dtfont-search" type="text" placeholder="Search fonts…" autocomplete="off" spellcheck="false">
      <div id="cv-dtfont-list" class="cv-dtfont-list"></div>
    </div>
  </div>`;
}

const el = (id) => document.getElementById(id);
let highlight = -1; // index into the shown items

function shownItems() {
  return [...(el('cv-dtfont-list')?.querySelectorAll('.cv-dtfont-item') || [])];
}

function setHighlight(index, { scroll }) {
  const items = shownItems();
  highlight = items.length ? index : -1;
  items.forEach((item, i) => item.classList.toggle('highlighted', i === highlight));
  if (scroll && items[highlight]) items[highlight].scrollIntoView({ block: 'nearest' });
}

function renderList(query) {
  const list = el('cv-dtfont-list');
  if (!list) return;
  const currentId = themeStore.get().font;
  const fonts = filterFonts(query);
  if (!fonts.length) {
    list.innerHTML = '<div class="cv-dtfont-empty">No fonts match.</div>';
    highlight = -1;
    return;
  }
  list.innerHTML = fonts.map((f) => {
    const selected = f.id === currentId;
    return `<button type="button" class="cv-dtfont-item${selected ? ' selected' : ''}" role="option" data-font-id="${escapeHtml(f.id)}" aria-selected="${selected ? 'true' : 'false'}" style="${fontStyle(f)}">${escapeHtml(f.label)}</button>`;
  }).join('');
  const at = fonts.findIndex((f) => f.id === currentId);
  setHighlight(at >= 0 ? at : 0, { scroll: false });
}

const isOpen = () => Boolean(el('cv-dtfont-menu') && !el('cv-dtfont-menu').classList.contains('hidden'));

function openMenu() {
  const menu = el('cv-dtfont-menu');
  const trigger = el('cv-dtfont-btn');
  if (!menu || !trigger) return;
  const search = el('cv-dtfont-search');
  if (search) search.value = '';
  renderList('');
  const rect = trigger.getBoundingClientRect();
  menu.classList.toggle('open-up', opensUpwards(window.innerHeight - rect.bottom, rect.top));
  menu.classList.remove('hidden');
  trigger.setAttribute('aria-expanded', 'true');
  const items = shownItems();
  if (items[highlight]) items[highlight].scrollIntoView({ block: 'nearest' });
  setTimeout(() => {
    if (isOpen()) el('cv-dtfont-search')?.focus();
  }, 30);
}

export function closeFontMenu({ focusTrigger = false } = {}) {
  const menu = el('cv-dtfont-menu');
  if (!menu || menu.classList.contains('hidden')) return;
  menu.classList.add('hidden');
  const trigger = el('cv-dtfont-btn');
  trigger?.setAttribute('aria-expanded', 'false');
  if (focusTrigger) trigger?.focus();
}

// The trigger's label and the list's marks after the font changed.
export function syncFontPicker() {
  const label = el('cv-dtfont-label');
  if (!label) return;
  const current = fontById(themeStore.get().font);
  label.textContent = current.label;
  label.style.fontFamily = current.stack;
  for (const item of shownItems()) {
    const selected = item.dataset.fontId === current.id;
    item.classList.toggle('selected', selected);
    item.setAttribute('aria-selected', selected ? 'true' : 'false');
  }
}

function pick(id) {
  if (!isKnownFont(id)) return;
  selectFont(id);
  syncFontPicker();
  closeFontMenu({ focusTrigger: true });
}

function onSearchKey(e) {
  const items = shownItems();
  if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
    e.preventDefault();
    setHighlight(stepHighlight(highlight, items.length, e.key === 'ArrowDown' ? 1 : -1), { scroll: true });
  } else if (e.key === 'Enter') {
    e.preventDefault();
    if (items[highlight]) pick(items[highlight].dataset.fontId);
  } else if (e.key === 'Escape') {
    e.preventDefault();
    closeFontMenu({ focusTrigger: true });
  }
}

function onTriggerKey(e) {
  if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
    e.preventDefault();
    if (!isOpen()) openMenu();
  } else if (e.key === 'Escape') {
    closeFontMenu();
  }
}

// After each rendering of Settings.
export function wireFontPicker() {
  const trigger = el('cv-dtfont-btn');
  const search = el('cv-dtfont-search');
  const list = el('cv-dtfont-list');
  if (!trigger || !search || !list) return;
  highlight = -1;
  trigger.addEventListener('click', () => (isOpen() ? closeFontMenu() : openMenu()));
  trigger.addEventListener('keydown', onTriggerKey);
  search.addEventListener('input', () => renderList(search.value));
  search.addEventListener('keydown', onSearchKey);
  list.addEventListener('mousemove', (e) => {
    const item = e.target.closest?.('.cv-dtfont-item');
    if (!item) return;
    const i = shownItems().indexOf(item);
    if (i !== highlight) setHighlight(i, { scroll: false });
  });
  list.addEventListener('click', (e) => {
    const item = e.target.closest?.('.cv-dtfont-item');
    if (item) pick(item.dataset.fontId);
  });
}

// The page's outside click closes the menu.
export const fontMenuCloser = {
  inside: (target) => Boolean(target?.closest?.('#cv-dtfont')),
  close: () => closeFontMenu(),
  open: () => (isOpen() ? el('cv-dtfont-menu') : null),
};
