// The Keyboard Shortcuts panel (fixed help text) and, on macOS, the way to
// the Input Monitoring permission the double-tap of Ctrl needs.
import { invoke } from '../bridge.js';
import { escapeHtml } from '../core/text.js';
import { pageState } from '../core/state.js';
import { openGenericConfirm } from '../core/modal.js';
import { writeSetting } from '../core/storage.js';
import { isMacPlatform, platformKeys } from '../core/shortcut-keys.js';

// The rows marked mac-only name what only the Mac program serves: the
// double-tap of Ctrl and the sign-out keys.
export const SHORTCUT_ROWS = [
  ['Open Quick Chat', 'Double-tap Ctrl  (global — works anywhere on screen)', 'mac-only'],
  ['Quick invoke agent', '⌘⇧C  (global — works anywhere on screen)'],
  ['Send quick task', 'Enter in Quick Task input'],
  ['Focus agents', '⌘2'],
  ['My files', '⌘1'],
  ['Upload file', '⌘O'],
  ['Settings', '⌘,'],
  ['Sign out', '⌘⇧Q', 'mac-only'],
  ['New task (Tasks screen)', 'N'],
  ['Search tasks (Tasks screen)', 'S'],
  ['Toggle Tasks shortcuts card', '?'],
];

const isMac = () => isMacPlatform();

// The rows this platform offers, its keys written as its users read them.
export function shortcutRows(platform = pageState.appInfo?.platform) {
  const mac = isMacPlatform(platform);
  return SHORTCUT_ROWS.filter(([, , only]) => mac || only !== 'mac-only').map(([action, keys]) => [action, platformKeys(keys, platform)]);
}

export function shortcutsPanelMarkup() {
  const rows = shortcutRows().map(
    ([action, keys]) => `<tr><td>${escapeHtml(action)}</td><td><kbd class="shortcut-key">${escapeHtml(keys)}</kbd></td></tr>`,
  ).join('');
  const mac = isMac()
    ? `<p class="settings-note">Double-tap Ctrl needs <b>Input Monitoring</b> permission. If it doesn't work, enable Corvane Desktop in System Settings and restart the app.</p>
       <button class="btn-secondary" type="button" onclick="openInputMonitoringSettings()">Open Input Monitoring settings</button>`
    : '';
  return `<div class="settings-page">
    <h1 class="panel-title">Keyboard Shortcuts</h1>
    <p class="panel-subtitle">Work faster with these shortcuts.</p>
    <div class="settings-card">
      <table class="shortcuts-table">
        <thead><tr><th>Action</th><th>Shortcut</th></tr></thead>
        <tbody>${rows}</tbody>
      </table>
    </div>
    ${mac}
  </div>`;
}

export async function openInputMonitoringSettings() {
  try {
    await invoke('open_input_monitoring_settings', {});
  } catch (e) {
    console.error('[BF] open_input_monitoring_settings failed:', e);
  }
}

// macOS, each time the app screen shows: offered once per installation.
export function offerInputMonitoringPrompt() {
  if (!isMac()) return;
  let shown;
  try {
    shown = globalThis.localStorage.getItem('inputMonitoringPromptShown');
  } catch {
    return; // storage failing: do not prompt on every start
  }
  if (shown === '1') return;
  writeSetting('inputMonitoringPromptShown', '1');
  setTimeout(() => {
    openGenericConfirm(
      'Enable the Quick Chat shortcut',
      'Quick Chat has a global shortcut — double-tap Ctrl from anywhere to jump straight to it. macOS needs Input Monitoring permission first. Click Confirm to open System Settings, enable Corvane Desktop, then restart the app. You can also do this later from the Shortcuts panel.',
      () => openInputMonitoringSettings(),
    );
  }, 1500);
}
