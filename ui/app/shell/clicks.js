// Page-wide click handling: links go to the browser, the page's own
// delegated buttons and menus, and closing menus on an outside click.
import { callFeature, callFeatureQuietly } from '../core/features.js';
import { openExternalUrl } from '../core/external.js';
import { closestGenerated } from '../core/markup.js';

function inside(target, selector) {
  return Boolean(target && typeof target.closest === 'function' && target.closest(selector));
}

// 1. Web links open in the default browser; the page never navigates away.
export function onLinkClick(e) {
  const link = e.target && typeof e.target.closest === 'function' ? e.target.closest('a[href]') : null;
  if (!link) return;
  const href = link.getAttribute('href') || '';
  if (/^https?:\/\//i.test(href)) {
    e.preventDefault();
    openExternalUrl(href);
  }
}

// 2. Telegram buttons of the agent cards, and closing the agent menus.
export function onTelegramAndAgentMenus(e) {
  const tg = closestGenerated(e.target, '[data-bf-tg-username]');
  if (tg) {
    e.preventDefault();
    const username = String(tg.getAttribute('data-bf-tg-username') || '').replace(/^@/, '');
    if (username) openExternalUrl(`https://t.me/${encodeURIComponent(username)}`);
  }
  if (!inside(e.target, '.agent-menu-container')) {
    for (const dd of document.querySelectorAll('.agent-menu-dropdown')) dd.classList.remove('open');
  }
}

// The open menus that an outside click closes: the feature entry that closes
// each, and what counts as inside it.
const OUTSIDE_CLOSERS = [
  ['qcModelMenuClose', (t) => inside(t, '#qc-model-menu') || (inside(t, '.qc-model-btn') && !inside(t, '.qc-tmpl-btn'))],
  ['tasksModelMenuClose', (t) => inside(t, '#tasks-model-menu') || inside(t, '#tasks-model-btn')],
  ['qcTemplateMenuClose', (t) => inside(t, '#qc-tmpl-menu') || inside(t, '#qc-tmpl-btn')],
  ['qcMcpMenuClose', (t) => inside(t, '#qc-mcp-menu') || inside(t, '#qc-mcp-btn')],
  ['qcDropdownsClose', (t) => inside(t, '.qc-dd') || inside(t, '.qc-dd-menu')],
  ['qcInfoTipsClose', (t) => inside(t, '.qc-info') || inside(t, '.qc-tip')],
  ['qcFontSizePanelClose', (t) => inside(t, '.qc-fontsize-panel') || inside(t, '#qc-fontsize-btn')],
  ['qcLivePopoverClose', (t) => inside(t, '#qc-live-pop') || inside(t, '#qc-live-toggle') || inside(t, '.qc-tip') || inside(t, '.qc-dd-menu')],
];

// 3. The chat and task model menus, delegated by data attributes.
export function onMenuDelegation(e) {
  const t = e.target;
  let el;
  if ((el = closestGenerated(t, '[data-qc-fav]'))) {
    e.stopPropagation();
    callFeature('qcToggleFavouriteModel', el.getAttribute('data-qc-fav'));
    return;
  }
  if ((el = closestGenerated(t, '[data-qc-model]'))) {
    if (el.getAttribute('data-locked') === '1') {
      document.getElementById('qc-model-menu')?.classList.add('hidden');
      callFeature('openModelUpgradeModal', el.getAttribute('data-qc-model'), el.getAttribute('data-lock-reason'));
    } else {
      callFeature('qcSelectModel', el.getAttribute('data-qc-model'));
    }
    return;
  }
  if ((el = closestGenerated(t, '[data-tasks-fav]'))) {
    e.stopPropagation();
    callFeature('tasksToggleFavouriteModel', el.getAttribute('data-tasks-fav'));
    return;
  }
  if ((el = closestGenerated(t, '[data-tasks-model]'))) {
    if (el.getAttribute('data-locked') === '1') {
      callFeatureQuietly('tasksModelMenuClose');
      callFeature('openModelUpgradeModal', el.getAttribute('data-tasks-model'), el.getAttribute('data-lock-reason'));
    } else {
      callFeature('tasksSelectModel', el.getAttribute('data-tasks-model'));
    }
    return;
  }
  for (const [closer, isInside] of OUTSIDE_CLOSERS) {
    if (!isInside(t)) callFeatureQuietly(closer);
  }
}

// A scroll outside the task model menu, or a resize, closes that menu.
export function onDocumentScroll(e) {
  if (!inside(e.target, '#tasks-model-menu')) callFeatureQuietly('tasksModelMenuClose');
}

export function onWindowResize() {
  callFeatureQuietly('tasksModelMenuClose');
}

// 4. The sidebar items present in the skeleton mark themselves active.
export function wireSidebarItems(root = document) {
  for (const item of root.querySelectorAll('.sidebar-item')) {
    item.addEventListener('click', () => {
      for (const other of document.querySelectorAll('.sidebar-item')) other.classList.remove('active');
      item.classList.add('active');
    });
  }
}

export function wireClicks() {
  document.addEventListener('click', onLinkClick);
  document.addEventListener('click', onTelegramAndAgentMenus);
  document.addEventListener('click', onMenuDelegation);
  document.addEventListener('scroll', onDocumentScroll, true);
  window.addEventListener('resize', onWindowResize);
  wireSidebarItems();
}
