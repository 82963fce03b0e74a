// The start-up screen: which panel the app screen opens with.
import { readSetting, writeSetting } from '../core/storage.js';
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';

export const STARTUP_PANEL_MENU = [
  { id: 'quickChat', label: 'Chats' },
  { id: 'agents', label: 'Agents' },
  { id: 'inbox', label: 'Agent Inbox' },
  { id: 'tasks', label: 'Tasks' },
  { id: 'pages', label: 'Pages' },
  { id: 'files', label: 'Files' },
];
export const STARTUP_PANELS = STARTUP_PANEL_MENU.map((p) => p.id);
const DEFAULT_STARTUP_PANEL = 'quickChat';

export function readStartupPanel() {
  const value = readSetting('cv_startup_panel');
  return STARTUP_PANELS.includes(value) ? value : DEFAULT_STARTUP_PANEL;
}

// Takes effect at the next sign-in or start.
export function setStartupPanel(value) {
  if (!STARTUP_PANELS.includes(value)) return;
  writeSetting('cv_startup_panel', value);
  showToast('Startup screen updated', 'success');
}

export function startupSelectMarkup() {
  const current = readStartupPanel();
  const options = STARTUP_PANEL_MENU.map(
    (p) => `<option value="${escapeHtml(p.id)}"${p.id === current ? ' selected' : ''}>${escapeHtml(p.label)}</option>`,
  ).join('');
  return `<select id="cv-startup-panel" class="settings-select" aria-label="Startup screen" onchange="setStartupPanel(this.value)">${options}</select>`;
}
