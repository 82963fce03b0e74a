// Delegated clicks of the agent cards: a Telegram button opens the bot's
// chat in the browser; any click outside an agent menu closes the open ones.
import { openExternalUrl } from '../core/external.js';
import { closestGenerated } from '../core/markup.js';

export function onTelegramAndAgentMenus(e) {
  const tg = closestGenerated(e.target, '[data-bf-tg-username]');
  if (tg) {
    e.preventDefault();
    const username = String(tg.getAttribute('data-bf-tg-username') || '').replace(/^@/, '');
    if (username) openExternalUrl(`https://t.me/${encodeURIComponent(username)}`);
  }
  const inMenu = e.target && typeof e.target.closest === 'function' && e.target.closest('.agent-menu-container');
  if (!inMenu) {
    for (const dd of document.querySelectorAll('.agent-menu-dropdown')) dd.classList.remove('open');
  }
  return false; // never takes the click from the other features
}
