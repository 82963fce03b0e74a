// The live-share dialog's two drop-downs (link expiry and idle time-out),
// the custom expiry date field, and the floating info tip.
import { showToast } from '../core/toast.js';
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import {
  defaultCustomExpiry, localDateTimeField, validExpiry, customExpiryIso, idleLabel, EXPIRY_MIN_AHEAD_MS,
} from './live-core.js';

const byId = (id) => document.getElementById(id);
const KINDS = ['expiry', 'idle'];
const MENU_HEIGHT_GUESS = 220;
const isPublic = () => chatStore.get().share.is_public === true;

// ---- drop-downs ----

const openKind = () => KINDS.find((k) => byId(`qc-${k}-menu`) && !byId(`qc-${k}-menu`).classList.contains('hidden')) || null;

// The menus go back into their drop-downs, hidden.
export function closeDropdowns() {
  for (const kind of KINDS) {
    const menu = byId(`qc-${kind}-menu`);
    const home = byId(`qc-${kind}-dd`);
    if (!menu) continue;
    menu.classList.add('hidden');
    menu.style.cssText = '';
    if (home && menu.parentElement !== home) home.appendChild(menu);
    byId(`qc-${kind}-btn`)?.setAttribute('aria-expanded', 'false');
  }
}

function markActive(kind, value) {
  for (const item of byId(`qc-${kind}-menu`)?.querySelectorAll('.qc-dd-item') || []) {
    item.classList.toggle('active', item.getAttribute('data-value') === value);
  }
}

// Below the button, or above it when there is more room there.
export function placeMenu(rect, menuHeight, viewportHeight) {
  const below = viewportHeight - rect.bottom;
  const above = rect.top;
  const up = below < menuHeight + 8 && above > below;
  return { left: rect.left, minWidth: rect.width, top: up ? Math.max(8, rect.top - menuHeight - 4) : rect.bottom + 4 };
}

export function toggleDropdown(kind) {
  if (!KINDS.includes(kind)) return;
  const wasOpen = openKind() === kind;
  closeDropdowns();
  closeInfoTip();
  if (wasOpen) return;
  const btn = byId(`qc-${kind}-btn`);
  const menu = byId(`qc-${kind}-menu`);
  if (!btn || !menu) return;
  document.body.appendChild(menu);
  menu.classList.remove('hidden');
  btn.setAttribute('aria-expanded', 'true');
  const rect = btn.getBoundingClientRect();
  const height = menu.offsetHeight || MENU_HEIGHT_GUESS;
  const at = placeMenu(rect, Math.max(height, 1), window.innerHeight);
  Object.assign(menu.style, { position: 'fixed', left: `${at.left}px`, top: `${at.top}px`, minWidth: `${at.minWidth}px`, zIndex: '10050' });
}

// ---- expiry ----

function showDateField(value) {
  const field = byId('qc-expiry-datetime');
  if (!field) return null;
  field.classList.remove('hidden');
  field.min = localDateTimeField(new Date(Date.now() + EXPIRY_MIN_AHEAD_MS));
  if (value !== undefined) field.value = value;
  return field;
}

export function drawExpiry() {
  const expiry = validExpiry(chatStore.get().share.share_expires_at);
  const label = byId('qc-expiry-label');
  const note = byId('qc-expiry-note');
  const field = byId('qc-expiry-datetime');
  if (field) field.min = localDateTimeField(new Date(Date.now() + EXPIRY_MIN_AHEAD_MS));
  if (expiry) {
    const shown = expiry.toLocaleString();
    markActive('expiry', 'custom');
    if (label) label.textContent = shown;
    if (note) note.textContent = `Link expires ${shown}`;
    showDateField(localDateTimeField(expiry));
  } else {
    markActive('expiry', 'never');
    if (label) label.textContent = 'Never';
    if (note) note.textContent = 'No expiry — the link stays live until you stop sharing.';
    field?.classList.add('hidden');
  }
}

export function pickExpiry(value) {
  closeDropdowns();
  if (!isPublic()) return;
  if (value === 'custom') {
    markActive('expiry', 'custom');
    const label = byId('qc-expiry-label');
    if (label && !validExpiry(chatStore.get().share.share_expires_at)) label.textContent = 'Custom…';
    const field = showDateField();
    if (field && !field.value) field.value = localDateTimeField(defaultCustomExpiry(Date.now()));
    field?.focus();
    return;
  }
  byId('qc-expiry-datetime')?.classList.add('hidden');
  if (value === 'never') {
    callChatHook('livePatch', { clearExpiry: true });
    return;
  }
  const minutes = Number(value);
  if (Number.isFinite(minutes) && minutes > 0) callChatHook('livePatch', { expiresInMinutes: minutes });
}

export function onExpiryDatetime(value) {
  if (!isPublic() || !value) return;
  const iso = customExpiryIso(value, Date.now());
  if (!iso) {
    showToast('Pick a date and time in the future.', 'error');
    return;
  }
  callChatHook('livePatch', { expiresAt: iso });
}

// ---- idle time-out ----

export function drawIdle() {
  const minutes = chatStore.get().share.idle_timeout_minutes;
  const label = byId('qc-idle-label');
  if (label) label.textContent = idleLabel(minutes);
  markActive('idle', typeof minutes === 'number' ? String(minutes) : '');
}

export function pickIdle(value) {
  closeDropdowns();
  if (!isPublic()) return;
  const minutes = value === '' || value === null || value === undefined ? null : Number(value);
  if (minutes !== null && !Number.isFinite(minutes)) return;
  chatStore.set({ share: { ...chatStore.get().share, idle_timeout_minutes: minutes } });
  drawIdle();
  callChatHook('livePatch');
}

// ---- info tip ----

let tipEl = null;
let tipFor = null;

export function closeInfoTip() {
  if (tipEl) tipEl.classList.add('hidden');
  tipFor = null;
}

export function toggleInfoTip(button) {
  if (!button || typeof button.getAttribute !== 'function') return;
  if (tipFor === button) {
    closeInfoTip();
    return;
  }
  closeDropdowns();
  if (!tipEl) {
    tipEl = document.createElement('div');
    tipEl.className = 'qc-tip hidden';
    tipEl.setAttribute('role', 'tooltip');
    document.body.appendChild(tipEl);
  }
  tipEl.textContent = button.getAttribute('data-tip') || '';
  tipEl.classList.remove('hidden');
  const rect = button.getBoundingClientRect();
  const width = tipEl.offsetWidth || 260;
  const left = Math.max(8, Math.min(rect.left, window.innerWidth - width - 8));
  Object.assign(tipEl.style, { position: 'fixed', left: `${left}px`, top: `${rect.bottom + 6}px` });
  tipFor = button;
}

// Outside clicks: the drop-downs close outside their buttons and menus,
// the tip outside the tip buttons and the tip.
export const dropdownClosers = [
  {
    inside: (t) => Boolean(t && typeof t.closest === 'function' && t.closest('.qc-dd, .qc-dd-menu')),
    close: () => {
      if (openKind()) closeDropdowns();
    },
    open: () => (openKind() ? byId(`qc-${openKind()}-menu`) : null),
  },
  {
    inside: (t) => Boolean(t && typeof t.closest === 'function' && t.closest('.qc-info, .qc-tip')),
    close: () => {
      if (tipFor) closeInfoTip();
    },
    open: () => (tipFor ? tipEl : null),
  },
];
