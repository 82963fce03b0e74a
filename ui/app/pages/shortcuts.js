// The keyboard shortcuts card at the bottom of the panel, or its "?" button
// once dismissed (kept in local storage).
import { readSetting, writeSetting } from '../core/storage.js';
import { showToast } from '../core/toast.js';

const KEY = 'bf_pages_shortcuts_dismissed';
const ITEMS = [['new', 'N', 'New page'], ['search', 'S', 'Search'], ['delete', 'D', 'Delete'], ['toggle', '?', 'Toggle']];

export const shortcutsDismissed = () => readSetting(KEY) === '1';

export function renderShortcutsCard() {
  const host = document.getElementById('pages-shortcuts-host');
  if (!host) return;
  if (shortcutsDismissed()) {
    host.innerHTML = '<button type="button" class="pg-shortcuts-fab" title="Show keyboard shortcuts" aria-label="Show keyboard shortcuts" onclick="pagesSetShortcutsDismissed(false)">?</button>';
    return;
  }
  const items = ITEMS.map(([name, key, label]) => `<button type="button" class="pg-shortcut" onclick="pagesShortcutClick('${name}')"><kbd>${key}</kbd><span>${label}</span></button>`).join('');
  host.innerHTML = `<div class="pg-shortcuts" role="toolbar" aria-label="Keyboard shortcuts">${items}<button type="button" class="pg-shortcuts-close" title="Hide shortcuts" aria-label="Hide shortcuts" onclick="pagesSetShortcutsDismissed(true)"><i class="bi bi-x"></i></button></div>`;
}

export function setShortcutsDismissed(dismissed) {
  writeSetting(KEY, dismissed ? '1' : '0');
  if (dismissed) showToast('Press ? to show shortcuts again', 'info');
  renderShortcutsCard();
}

export const toggleShortcutsCard = () => setShortcutsDismissed(!shortcutsDismissed());
