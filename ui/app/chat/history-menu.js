// The floating menu of one history entry, and the icon picker.
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { quickChatRequest } from '../core/proxy.js';
import { filterConversationIcons, isConversationIcon } from './history-icons.js';
import { refreshHistoryIcons } from './history-list.js';
import {
  findEntry, updateEntry, conversationPath, togglePin, renameStart, share, stopShare, pickProject, archive, deleteOne,
} from './history-actions.js';

const MENU_W = 190;
const MENU_H = 220;
const EDGE = 8;

let menuEl = null;
let menuAnchor = null;

export function closeHistoryMenu() {
  // Focus inside the removed menu would be nowhere: it goes back to the
  // entry's button.
  const hadFocus = Boolean(menuEl?.contains(document.activeElement));
  const anchor = menuAnchor;
  menuEl?.remove();
  menuEl = null;
  menuAnchor = null;
  if (hadFocus && anchor?.isConnected) anchor.focus();
}

function menuItem(action, icon, label, extra = '') {
  return `<button type="button" class="qc-hist-menu-item${extra}" role="menuitem" data-menu-action="${action}"><i class="bi ${icon}"></i><span>${label}</span></button>`;
}

// Where the menu goes: under the button (above when it would pass the
// window's bottom), right-aligned to it, kept inside the window.
export function placeMenu(anchorRect, size, viewport) {
  let top = anchorRect.bottom + 4;
  if (top + size.height > viewport.height - EDGE) top = Math.max(EDGE, anchorRect.top - size.height - 4);
  let left = anchorRect.right - size.width;
  left = Math.min(Math.max(EDGE, left), viewport.width - size.width - EDGE);
  return { top, left: Math.max(EDGE, left) };
}

export function openHistoryMenu(e, id) {
  e?.stopPropagation?.();
  const sameOpen = menuEl && menuEl.getAttribute('data-conv') === String(id);
  closeHistoryMenu();
  if (sameOpen) return;
  const conv = findEntry(id);
  if (!conv) return;
  const anchor = e?.currentTarget instanceof Element ? e.currentTarget : e?.target?.closest?.('.qc-history-menu');
  menuEl = document.createElement('div');
  menuEl.className = 'qc-hist-menu';
  menuEl.setAttribute('role', 'menu');
  menuEl.setAttribute('data-conv', String(id));
  menuEl.innerHTML = [
    conv.pinned ? menuItem('unpin', 'bi-pin-angle-fill', 'Unpin') : menuItem('pin', 'bi-pin-angle', 'Pin'),
    menuItem('rename', 'bi-pencil', 'Rename'),
    menuItem('icon', 'bi-emoji-smile', 'Change icon'),
    conv.is_public ? menuItem('unshare', 'bi-share-fill', 'Stop sharing') : menuItem('share', 'bi-share', 'Share'),
    menuItem('project', 'bi-collection', 'Add to Project'),
    menuItem('archive', 'bi-archive', 'Archive'),
    menuItem('delete', 'bi-x-lg', 'Delete', ' danger'),
  ].join('');
  menuEl.style.position = 'fixed';
  document.body.appendChild(menuEl);
  menuAnchor = anchor || null;
  const rect = anchor ? anchor.getBoundingClientRect() : { top: 0, bottom: 0, right: window.innerWidth / 2 };
  const measured = menuEl.getBoundingClientRect();
  const size = { width: measured.width || MENU_W, height: measured.height || MENU_H };
  const at = placeMenu(rect, size, { width: window.innerWidth, height: window.innerHeight });
  menuEl.style.top = `${at.top}px`;
  menuEl.style.left = `${at.left}px`;
  // Opened from the keyboard (a click no pointer made), the focus goes to
  // the first item: the menu hangs at the end of the page, past everything
  // Tab would go through first.
  if (e?.detail === 0) menuEl.querySelector('[role="menuitem"]')?.focus();
  menuEl.addEventListener('click', (ev) => {
    const btn = ev.target.closest('[data-menu-action]');
    if (!btn) return;
    ev.stopPropagation();
    const action = btn.getAttribute('data-menu-action');
    const anchorEl = menuAnchor;
    closeHistoryMenu();
    runMenuAction(action, id, anchorEl);
  });
}

function runMenuAction(action, id, anchor) {
  switch (action) {
    case 'pin': return togglePin(id, true);
    case 'unpin': return togglePin(id, false);
    case 'rename': return renameStart(id);
    case 'icon': return openIconPicker(id);
    case 'share': return share(id);
    case 'unshare': return stopShare(id);
    case 'project': return pickProject(id, anchor);
    case 'archive': return archive(id);
    case 'delete': return deleteOne(id);
    default: return undefined;
  }
}

export const historyMenuCloser = {
  inside: (target) => !!(menuEl?.contains(target) || menuAnchor?.contains(target)),
  close: closeHistoryMenu,
};

// ---- icon picker ----

let pickerEl = null;

export function closeIconPicker() {
  pickerEl?.remove();
  pickerEl = null;
}

function iconGridMarkup(text, current) {
  const icons = filterConversationIcons(text);
  if (!icons.length) return `<div class="qc-icon-picker-empty">No icons match “${escapeHtml(String(text).trim())}”.</div>`;
  return icons.map((i) => `<button type="button" class="qc-icon-choice${i.name === current ? ' selected' : ''}" title="${i.name}" data-icon="${i.name}"><i class="bi bi-${i.name}"></i></button>`).join('');
}

export function openIconPicker(id) {
  if (id == null || String(id).startsWith('pending-')) return;
  const conv = findEntry(id);
  if (!conv) return;
  closeIconPicker();
  const current = isConversationIcon(conv.icon) ? conv.icon : null;
  pickerEl = document.createElement('div');
  pickerEl.className = 'qc-icon-picker-overlay';
  pickerEl.innerHTML = `<div class="qc-icon-picker" role="dialog" aria-modal="true" aria-label="Choose a chat icon">
  <div class="qc-icon-picker-head"><span>Choose an icon</span><button type="button" class="qc-icon-picker-close" title="Close" data-picker-action="close"><i class="bi bi-x-lg"></i></button></div>
  <input type="text" class="qc-icon-picker-search" placeholder="Search icons…" autocomplete="off" spellcheck="false">
  <div class="qc-icon-picker-grid">${iconGridMarkup('', current)}</div>
  <div class="qc-icon-picker-foot"><button type="button" class="qc-icon-picker-reset" data-picker-action="reset"><i class="bi bi-arrow-counterclockwise"></i> Reset to default</button></div>
</div>`;
  document.body.appendChild(pickerEl);
  const search = pickerEl.querySelector('.qc-icon-picker-search');
  const grid = pickerEl.querySelector('.qc-icon-picker-grid');
  search.addEventListener('input', () => {
    grid.innerHTML = iconGridMarkup(search.value, current);
  });
  pickerEl.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.stopPropagation();
      closeIconPicker();
    }
  });
  pickerEl.addEventListener('mousedown', (e) => {
    if (e.target === pickerEl) closeIconPicker();
  });
  pickerEl.addEventListener('click', (e) => {
    const choice = e.target.closest('[data-icon]');
    const action = e.target.closest('[data-picker-action]')?.getAttribute('data-picker-action');
    if (choice) applyIconChoice(id, choice.getAttribute('data-icon'));
    else if (action === 'reset') applyIconChoice(id, null);
    else if (action === 'close') closeIconPicker();
  });
  setTimeout(() => search.focus(), 30);
}

export async function applyIconChoice(id, name) {
  const icon = name == null ? null : String(name);
  let json;
  try {
    json = await quickChatRequest('PATCH', conversationPath(id), { icon });
  } catch {
    showToast('Could not update icon.', 'error');
    return;
  }
  const conv = json?.conversation;
  const stored = conv && typeof conv === 'object' && 'icon' in conv ? (conv.icon || null) : icon;
  updateEntry(id, { icon: stored });
  refreshHistoryIcons();
  closeIconPicker();
  showToast(icon === null ? 'Icon reset' : 'Icon updated', 'success');
}
