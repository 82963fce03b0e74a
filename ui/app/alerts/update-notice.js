// The notice of a new version: a check at sign-in and every six hours, the
// dot on the Settings button, and the toast that installs it through the
// native updater (which verifies the package before it replaces anything).
import { invoke } from '../bridge.js';
import { showToast, toastContainer } from '../core/toast.js';
import { applyUpdateCheck, createUpdateState, toastAction, updateLine, UPDATE_CHECK_INTERVAL_MS } from './update-rules.js';

let state = createUpdateState();
let interval = null;

export const updateState = () => state;

export function renderUpdateDot() {
  document.getElementById('update-dot')?.classList.toggle('hidden', !state.available);
}

function fadeOut(toast) {
  toast.style.opacity = '0';
  toast.style.transform = 'translateX(12px)';
  setTimeout(() => toast.remove(), 250);
}

function dismiss(toast) {
  state = { ...state, dismissed: true };
  fadeOut(toast);
}

async function installNow(toast) {
  const later = toast.querySelector('.update-toast-later');
  const now = toast.querySelector('.update-toast-now');
  later.disabled = true;
  now.disabled = true;
  now.textContent = 'Downloading…';
  try {
    await invoke('install_update', {});
  } catch (e) {
    console.error('[BF] update install (toast) failed:', e);
    later.disabled = false;
    now.disabled = false;
    now.textContent = 'Update now';
    showToast('Update failed — please try again.', 'error');
  }
}

function buildToast() {
  document.getElementById('update-toast')?.remove();
  const toast = document.createElement('div');
  toast.id = 'update-toast';
  toast.className = 'notif update-toast';
  toast.innerHTML = `<div class="update-toast-body">
  <div class="update-toast-head"><span class="update-toast-title">Update available</span><button class="update-toast-close" type="button" aria-label="Dismiss">✕</button></div>
  <div class="update-toast-line"></div>
  <div class="update-toast-actions"><button class="btn-secondary update-toast-later" type="button">Later</button><button class="btn-primary update-toast-now" type="button">Update now</button></div>
</div>`;
  // The version is the service's text: set as text, never as markup.
  toast.querySelector('.update-toast-line').textContent = updateLine(state.newVersion);
  toast.querySelector('.update-toast-close').addEventListener('click', () => dismiss(toast));
  toast.querySelector('.update-toast-later').addEventListener('click', () => dismiss(toast));
  toast.querySelector('.update-toast-now').addEventListener('click', () => installNow(toast));
  toast.dataset.version = state.newVersion ?? '';
  toastContainer().appendChild(toast);
  state = { ...state, shownVersion: state.newVersion };
}

function reconcileToast() {
  const existing = document.getElementById('update-toast');
  const action = toastAction(state, existing ? existing.dataset.version ?? '' : null);
  if (action === 'remove') existing?.remove();
  else if (action === 'show') buildToast();
}

export async function checkForUpdate() {
  try {
    state = applyUpdateCheck(state, await invoke('check_update_available', {}));
  } catch {
    return; // a failed check leaves the dot and the toast as they were
  }
  renderUpdateDot();
  reconcileToast();
}

// What another check (the Settings page's) found: the same state, so the dot
// follows it; a toast whose update is gone is removed.
export function noteUpdateAvailability(available, version) {
  state = applyUpdateCheck(state, { available: available === true, new_version: version ?? null });
  renderUpdateDot();
  if (!state.available) reconcileToast();
}

export function startUpdateChecks() {
  checkForUpdate();
  if (interval === null) interval = setInterval(checkForUpdate, UPDATE_CHECK_INTERVAL_MS);
}

export function stopUpdateChecks() {
  if (interval !== null) clearInterval(interval);
  interval = null;
}
