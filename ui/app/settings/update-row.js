// The "App version" row's update status and its "Update now" button, on the
// native updater (check_update_available, install_update).
import { invoke } from '../bridge.js';
import * as alerts from '../alerts/index.js';
import { updateRowState } from './rules.js';
import { settingsStore } from './store.js';

const badge = () => document.getElementById('bf-update-badge');
const button = () => document.getElementById('bf-update-now');

function showBadge(text, tone) {
  const el = badge();
  if (!el) return;
  el.textContent = text;
  el.className = `bf-update-badge text-${tone}`;
}

function showButton(shown, { label = 'Update now', disabled = false } = {}) {
  const el = button();
  if (!el) return;
  el.classList.toggle('hidden', !shown);
  el.disabled = disabled;
  el.textContent = label;
}

// The update notice owns the availability and the Settings button's dot;
// until it offers them, the dot follows this row's last answer.
function noteAvailability(available, version) {
  settingsStore.set({ updateAvailable: available });
  if (typeof alerts.noteUpdateAvailability === 'function' && typeof alerts.renderUpdateDot === 'function') {
    alerts.noteUpdateAvailability(available, version);
    alerts.renderUpdateDot();
    return;
  }
  document.getElementById('update-dot')?.classList.toggle('hidden', !available);
}

export async function checkUpdateStatus() {
  showBadge('Checking for updates…', 'muted');
  showButton(false);
  let answer;
  try {
    answer = await invoke('check_update_available', {});
  } catch (e) {
    console.error('[BF] update check failed:', e);
    const state = updateRowState(null, true);
    showBadge(state.badge, state.tone);
    showButton(false);
    return;
  }
  const state = updateRowState(answer);
  showBadge(state.badge, state.tone);
  showButton(state.button);
  noteAvailability(state.available, answer?.new_version ?? null);
}

export async function installDesktopUpdate() {
  showButton(true, { label: 'Downloading…', disabled: true });
  showBadge('Downloading update…', 'accent');
  try {
    await invoke('install_update', {});
    // On success the program restarts and this call never settles.
  } catch (e) {
    console.error('[BF] update install failed:', e);
    showButton(true, { label: 'Update now' });
    showBadge('Update failed — try again', 'danger');
  }
}
