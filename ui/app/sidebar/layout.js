// Collapse, width and the Navigator/History split of the sidebar, each
// kept in local storage.
import { readSetting, removeSetting, writeSetting } from '../core/storage.js';
import { NAV_MIN, clampNavHeight, clampWidth, readWidth } from './prefs.js';

const body = () => document.querySelector('.app-body');
const sidebar = () => document.getElementById('app-sidebar');
const navSection = () => document.getElementById('sidebar-nav-section');

export const isCollapsed = () => Boolean(body()?.classList.contains('sidebar-collapsed'));

// Half the sidebar's rendered width, for cards centred on the main content.
export function updateNavShift() {
  const b = body();
  if (!b) return;
  const width = isCollapsed() ? 0 : (sidebar()?.getBoundingClientRect().width ?? 0);
  b.style.setProperty('--cv-nav-shift', `${Math.round(width / 2)}px`);
}

function setCollapsed(collapsed) {
  body()?.classList.toggle('sidebar-collapsed', collapsed);
  document.getElementById('app-sidebar-toggle')?.classList.toggle('active', collapsed);
  document.getElementById('app-nav-tab')?.classList.toggle('hidden', !collapsed);
  updateNavShift();
}

export function toggleAppSidebar() {
  const collapsed = !isCollapsed();
  setCollapsed(collapsed);
  writeSetting('cv_app_sidebar_collapsed', collapsed ? '1' : '0');
  return collapsed;
}

export function restoreLayout() {
  setCollapsed(readSetting('cv_app_sidebar_collapsed') === '1');
  const width = readWidth(readSetting('cv_app_sidebar_width'));
  if (width !== null && sidebar()) sidebar().style.width = `${width}px`;
  updateNavShift();
}

// A width drag on the splitter.
export function appSplitterDown(e) {
  const splitter = document.getElementById('app-splitter');
  const bar = sidebar();
  if (!splitter || !bar) return;
  e.preventDefault();
  splitter.classList.add('dragging');
  const left = bar.getBoundingClientRect().left;
  let width = bar.getBoundingClientRect().width;
  const move = (ev) => {
    width = clampWidth(ev.clientX - left);
    bar.style.width = `${width}px`;
  };
  const up = () => {
    document.removeEventListener('pointermove', move);
    document.removeEventListener('pointerup', up);
    splitter.classList.remove('dragging');
    writeSetting('cv_app_sidebar_width', String(Math.round(width)));
    updateNavShift();
  };
  document.addEventListener('pointermove', move);
  document.addEventListener('pointerup', up);
}

// ---- the Navigator/History split ----

function innerHeight() {
  const bar = sidebar();
  return bar ? bar.clientHeight : 0;
}

export function applyNavHeight(h) {
  const section = navSection();
  if (!section) return;
  const n = Number(h);
  if (h === null || h === undefined || !Number.isFinite(n) || n <= 0) {
    section.style.height = '';
    section.style.maxHeight = '';
    section.classList.remove('is-scrollable');
    return;
  }
  const height = clampNavHeight(n, innerHeight());
  section.style.height = `${height}px`;
  section.style.maxHeight = `${height}px`;
  section.classList.add('is-scrollable');
}

export function restoreNavHeight() {
  const stored = Number(readSetting('cvn_desktop_chat_nav_height'));
  if (stored > 0 && stored < NAV_MIN) removeSetting('cvn_desktop_chat_nav_height');
  else if (stored >= NAV_MIN) applyNavHeight(stored);
}

export function wireNavSplit() {
  const handle = document.getElementById('sidebar-nav-split');
  const section = navSection();
  if (!handle || !section) return;
  handle.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    e.preventDefault();
    const startY = e.clientY;
    const startH = section.getBoundingClientRect().height;
    handle.classList.add('dragging');
    handle.setPointerCapture?.(e.pointerId);
    const move = (ev) => applyNavHeight(startH + (ev.clientY - startY));
    const end = (ev) => {
      handle.releasePointerCapture?.(ev.pointerId);
      handle.removeEventListener('pointermove', move);
      handle.removeEventListener('pointerup', end);
      handle.removeEventListener('pointercancel', end);
      handle.classList.remove('dragging');
      const h = Math.round(section.getBoundingClientRect().height);
      applyNavHeight(h);
      writeSetting('cvn_desktop_chat_nav_height', String(h));
    };
    handle.addEventListener('pointermove', move);
    handle.addEventListener('pointerup', end);
    handle.addEventListener('pointercancel', end);
  });
  handle.addEventListener('dblclick', () => {
    applyNavHeight(null);
    removeSetting('cvn_desktop_chat_nav_height');
  });
}
