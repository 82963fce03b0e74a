// The tab that stands in for the collapsed sidebar: drag it up and down,
// click it to open the sidebar, rest on it for the Navigator picker.
import { escapeHtml as esc } from '../core/text.js';
import { readSetting, writeSetting } from '../core/storage.js';
import { callHandler } from '../core/registry.js';
import { PICKER_CLOSE_DELAY_MS, PICKER_OPEN_DELAY_MS, TAB_DRAG_THRESHOLD, pickerPosition, tabTop } from './prefs.js';
import { isCollapsed, toggleAppSidebar } from './layout.js';

const tab = () => document.getElementById('app-nav-tab');
const body = () => document.querySelector('.app-body');
let openTimer = null;
let closeTimer = null;
let picker = null;
let swallowClick = false;

export function placeTab() {
  const t = tab();
  const b = body();
  if (!t || !b) return;
  const top = tabTop(readSetting('cv_app_nav_tab_top'), b.clientHeight, t.offsetHeight || 40);
  t.style.top = `${top}px`;
}

export function closePicker() {
  clearTimeout(openTimer);
  clearTimeout(closeTimer);
  openTimer = null;
  closeTimer = null;
  if (!picker) return false;
  picker.remove();
  picker = null;
  document.removeEventListener('pointerdown', onOutside, true);
  return true;
}

function onOutside(e) {
  if (picker?.contains(e.target) || tab()?.contains(e.target)) return;
  closePicker();
}

function scheduleClose() {
  clearTimeout(closeTimer);
  closeTimer = setTimeout(closePicker, PICKER_CLOSE_DELAY_MS);
}

function openPicker() {
  if (picker || !isCollapsed()) return;
  const navItems = [...document.querySelectorAll('#sidebar-nav-items > [data-nav-id]')]
    .filter((el) => el.style.display !== 'none' && !el.classList.contains('hidden') && el.querySelector('.sidebar-item-label'));
  picker = document.createElement('div');
  picker.className = 'app-nav-picker';
  picker.setAttribute('role', 'menu');
  picker.innerHTML = `<button type="button" class="app-nav-picker-item" role="menuitem" data-picker-new-chat><i class="bi bi-pencil-square"></i><span>New Chat</span></button>
    <div class="app-nav-picker-sep"></div><div class="app-nav-picker-title">Navigator</div>
    ${navItems.map((el) => `<button type="button" class="app-nav-picker-item${el.classList.contains('active') ? ' is-active' : ''}" role="menuitem" data-picker-nav="${esc(el.getAttribute('data-nav-id'))}">
      <i class="${esc((el.querySelector('.sidebar-item-icon')?.className ?? '').replace('sidebar-item-icon', '').trim())}"></i><span>${esc(el.querySelector('.sidebar-item-label').textContent)}</span></button>`).join('')}`;
  document.body.appendChild(picker);
  const pos = pickerPosition(tab().getBoundingClientRect(), picker.offsetHeight, window.innerHeight);
  picker.style.left = `${pos.left}px`;
  picker.style.top = `${pos.top}px`;
  requestAnimationFrame(() => picker?.classList.add('is-open'));
  picker.addEventListener('pointerenter', () => clearTimeout(closeTimer));
  picker.addEventListener('pointerleave', scheduleClose);
  picker.addEventListener('click', (e) => {
    const nav = e.target.closest('[data-picker-nav]');
    const newChat = e.target.closest('[data-picker-new-chat]');
    if (!nav && !newChat) return;
    closePicker();
    if (newChat) callHandler('quickChatNew');
    else document.querySelector(`#sidebar-nav-items > [data-nav-id="${CSS.escape(nav.getAttribute('data-picker-nav'))}"]`)?.click();
  });
  document.addEventListener('pointerdown', onOutside, true);
}

export const pickerOpen = () => Boolean(picker);

export function wireTab() {
  const t = tab();
  if (!t) return;
  let press = null; // {y, top, dragging}
  t.addEventListener('pointerdown', (e) => {
    if (e.button !== 0 && e.buttons !== 0 && e.pointerType === 'mouse') return;
    clearTimeout(openTimer);
    closePicker();
    press = { y: e.clientY, top: t.offsetTop, dragging: false };
    t.setPointerCapture?.(e.pointerId);
  });
  t.addEventListener('pointermove', (e) => {
    if (!press) return;
    const dy = e.clientY - press.y;
    if (!press.dragging && Math.abs(dy) > TAB_DRAG_THRESHOLD) {
      press.dragging = true;
      t.classList.add('is-dragging');
    }
    if (press.dragging) {
      e.preventDefault();
      const b = body();
      t.style.top = `${tabTop(press.top + dy, b.clientHeight, t.offsetHeight)}px`;
    }
  });
  const end = (e) => {
    if (!press) return;
    t.releasePointerCapture?.(e.pointerId);
    t.classList.remove('is-dragging');
    if (press.dragging) {
      writeSetting('cv_app_nav_tab_top', String(Math.round(t.offsetTop)));
      swallowClick = true;
    }
    press = null;
  };
  t.addEventListener('pointerup', end);
  t.addEventListener('pointercancel', end);
  t.addEventListener('click', (e) => {
    e.preventDefault();
    if (swallowClick) {
      swallowClick = false;
      return;
    }
    closePicker();
    toggleAppSidebar();
  });
  t.addEventListener('pointerenter', () => {
    clearTimeout(openTimer);
    clearTimeout(closeTimer);
    openTimer = setTimeout(() => {
      openTimer = null;
      if (isCollapsed() && !picker) openPicker();
    }, PICKER_OPEN_DELAY_MS);
  });
  t.addEventListener('pointerleave', () => {
    clearTimeout(openTimer);
    openTimer = null;
    if (picker) scheduleClose();
  });
  window.addEventListener('resize', placeTab);
}
