// Page-wide click handling: links go to the browser, then the features'
// delegated clicks, then closing the open menus an outside click closes.
import { openExternalUrl } from '../core/external.js';
import { clickHandlers, closers } from '../core/registry.js';
import { markCurrent } from './panels.js';

// Web links open in the default browser; the page never navigates away.
export function onLinkClick(e) {
  const link = e.target && typeof e.target.closest === 'function' ? e.target.closest('a[href]') : null;
  if (!link) return;
  const href = link.getAttribute('href') || '';
  if (/^https?:\/\//i.test(href)) {
    e.preventDefault();
    openExternalUrl(href);
  }
}

export function onFeatureClicks(e) {
  for (const handle of clickHandlers()) {
    try {
      if (handle(e) === true) return; // taken: the menus stay as they are
    } catch (err) {
      console.error('[BF] click handler failed:', err);
    }
  }
  for (const { inside, close } of closers()) {
    try {
      if (!inside(e.target)) close();
    } catch (err) {
      console.error('[BF] menu closer failed:', err);
    }
  }
}

// The sidebar items present in the skeleton mark themselves active.
export function wireSidebarItems(root = document) {
  for (const item of root.querySelectorAll('.sidebar-item')) {
    item.addEventListener('click', () => {
      for (const other of document.querySelectorAll('.sidebar-item')) markCurrent(other, other === item);
    });
  }
}

export function wireClicks() {
  document.addEventListener('click', onLinkClick);
  document.addEventListener('click', onFeatureClicks);
  wireSidebarItems();
}
