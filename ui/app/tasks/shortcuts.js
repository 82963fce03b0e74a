// The keyboard-shortcuts card floating below the board, or its "?" pill
// once dismissed.
import { readSetting, writeSetting } from '../core/storage.js';
import { showToast } from '../core/toast.js';
import { taskHub } from './hub.js';

const KEY = 'bf_tasks_shortcuts_dismissed';
const dismissed = () => readSetting(KEY, '0') === '1';

export function renderShortcutsCard() {
  const host = document.getElementById('task-shortcuts-host');
  if (!host) return;
  if (dismissed()) {
    host.innerHTML = '<button type="button" class="task-shortcuts-pill" title="Show keyboard shortcuts" aria-label="Show keyboard shortcuts" onclick="tasksSetShortcutsDismissed(false)">?</button>';
    return;
  }
  const item = (key, label, action) => `<button type="button" class="task-shortcut-item" onclick="tasksShortcutClick('${action}')"><kbd>${key}</kbd> ${label}</button>`;
  host.innerHTML = '<div class="task-shortcuts-card" role="region" aria-label="Keyboard shortcuts">'
    + item('N', 'New task', 'new') + '<span class="task-shortcut-divider"></span>'
    + item('S', 'Search', 'search') + '<span class="task-shortcut-divider"></span>'
    + item('?', 'Toggle', 'toggle')
    + '<button type="button" class="task-shortcuts-dismiss" title="Hide shortcuts" aria-label="Hide shortcuts" onclick="tasksSetShortcutsDismissed(true)">×</button></div>';
}

export function tasksSetShortcutsDismissed(value) {
  writeSetting(KEY, value ? '1' : '0');
  renderShortcutsCard();
  if (value) showToast('Press ? to show shortcuts again', 'info');
}

export const tasksToggleShortcutsCard = () => tasksSetShortcutsDismissed(!dismissed());

export function tasksShortcutClick(action) {
  if (action === 'new') taskHub.openEditor(null);
  else if (action === 'search') document.getElementById('tasks-search-input')?.focus();
  else if (action === 'toggle') tasksToggleShortcutsCard();
}
