// The Gleanwire feed panel and its header dropdown. Rows are keyed by item
// id, so a live item or a reload touches only the rows that changed.
import { escapeHtml, relativeTime } from '../core/text.js';
import { renderInlineMarkdown } from '../core/sanitize.js';
import { MARKDOWN_HOST_ATTR } from '../core/markup.js';
import { gleanwireRequest } from '../core/proxy.js';
import { openGenericConfirm } from '../core/modal.js';
import { patchKeyed, setMarkup } from '../core/keyed-list.js';
import { closestGenerated } from '../core/markup.js';
import { switchPanel } from '../shell/panels.js';
import { feedIcon, DROPDOWN_LIMIT } from './feed-rules.js';
import { feedStore, feedPath, loadFeed, markFeedSeen, setFeedViews } from './feed.js';
import { openGleanwireItem } from './feed-open.js';

// The preview is the service's Markdown, rendered sanitised and marked as
// rendered content, so the page's delegated clicks ignore what it carries.
function previewMarkup(text) {
  if (!text) return '';
  return `<span ${MARKDOWN_HOST_ATTR}>${renderInlineMarkdown(String(text))}</span>`;
}

function itemBody(item, cls) {
  const unread = item.read !== true;
  return `<div class="${cls}" data-cv-open="${escapeHtml(item.id)}" role="link" tabindex="0">
  <div class="cv-title">${unread ? '<span class="cv-unread-dot"></span>' : ''}${escapeHtml(item.title)}</div>
  <div class="cv-preview">${previewMarkup(item.preview)}</div>
  <div class="cv-time">${escapeHtml(relativeTime(item.created_at))}</div>
</div>`;
}

function rowMarkup(item, view) {
  const id = escapeHtml(item.id);
  return `<div class="cv-row${item.read === true ? '' : ' unread'}">
  <i class="bi ${feedIcon(item.type)} cv-icon"></i>
  ${itemBody(item, 'cv-body')}
  <div class="cv-actions">
    ${view === 'archived'
    ? `<button class="cv-action" type="button" data-cv-unarchive="${id}">Restore</button>`
    : `<button class="cv-action" type="button" data-cv-archive="${id}">Archive</button>`}
    <button class="cv-action cv-danger" type="button" data-cv-delete="${id}">Delete</button>
  </div>
</div>`;
}

export function renderFeedPanel() {
  return `
<div id="gleanwire-root" class="cv-root">
  <div class="cv-head"><h2 class="panel-title"><i class="bi bi-bell"></i> Gleanwire</h2></div>
  <div class="cv-bar">
    <div class="cv-tabs">
      <button class="cv-tab" type="button" data-cv-tab="active">Inbox</button>
      <button class="cv-tab" type="button" data-cv-tab="archived">Archived</button>
    </div>
    <div class="cv-bulk">
      <button class="cv-action" type="button" data-cv-read-all>Mark read</button>
      <button class="cv-action" type="button" data-cv-archive-all>Archive all</button>
      <button class="cv-action cv-danger" type="button" data-cv-delete-all>Delete all</button>
      <button class="cv-action cv-danger" type="button" data-cv-empty>Delete all archived</button>
    </div>
  </div>
  <div id="gleanwire-list" class="cv-list"><div class="cv-empty">Loading…</div></div>
</div>`;
}

function emptyText(view, loaded) {
  if (view === 'archived') return 'No archived messages.';
  return loaded ? "You're all caught up." : 'Loading…';
}

function renderBar() {
  const root = document.getElementById('gleanwire-root');
  if (!root) return;
  const { view, items } = feedStore.get();
  for (const tab of root.querySelectorAll('[data-cv-tab]')) tab.classList.toggle('active', tab.getAttribute('data-cv-tab') === view);
  const any = items.length > 0;
  for (const sel of ['[data-cv-read-all]', '[data-cv-archive-all]', '[data-cv-delete-all]']) {
    root.querySelector(sel)?.classList.toggle('hidden', !(view === 'active' && any));
  }
  root.querySelector('[data-cv-empty]')?.classList.toggle('hidden', !(view === 'archived' && any));
}

export function renderFeedList() {
  const list = document.getElementById('gleanwire-list');
  if (!list) return;
  renderBar();
  const { view, items, loaded } = feedStore.get();
  if (!items.length) {
    setMarkup(list, `<div class="cv-empty">${escapeHtml(emptyText(view, loaded))}</div>`);
    return;
  }
  patchKeyed(list, items.map((item) => ({ key: item.id, html: rowMarkup(item, view) })));
}

// Opening the panel (and re-rendering it while shown): list, load, seen.
export function loadFeedPanel() {
  renderFeedList();
  markFeedSeen();
  return loadFeed();
}

// ---- the dropdown ----

let dropdownItems = [];
let outsideWired = false;

function dropdown() {
  let el = document.getElementById('cv-dropdown');
  if (!el) {
    el = document.createElement('div');
    el.id = 'cv-dropdown';
    el.className = 'cv-dropdown hidden';
    el.setAttribute('role', 'dialog');
    el.setAttribute('aria-label', 'Gleanwire');
    el.innerHTML = `<div class="cv-dd-head"><span class="cv-dd-title">Gleanwire</span><button id="cv-dd-viewall" class="cv-action" type="button">View all</button></div>
<div id="cv-dd-list" class="cv-dd-list"></div>`;
    document.body.appendChild(el);
  }
  return el;
}

function renderDropdown() {
  const list = document.getElementById('cv-dd-list');
  if (!list) return;
  if (!dropdownItems.length) {
    setMarkup(list, `<div class="cv-empty">${feedStore.get().loaded ? "You're all caught up." : 'Loading…'}</div>`);
    return;
  }
  patchKeyed(list, dropdownItems.slice(0, DROPDOWN_LIMIT).map((item) => ({
    key: item.id,
    html: `<div class="cv-dd-row"><i class="bi ${feedIcon(item.type)} cv-icon"></i>${itemBody(item, 'cv-dd-item')}</div>`,
  })));
}

function onOutsideClick(e) {
  const dd = document.getElementById('cv-dropdown');
  const bell = document.getElementById('gleanwire-btn');
  if (dd?.contains(e.target) || bell?.contains(e.target)) return;
  closeDropdown();
}

// The dropdown takes this Escape: marked handled, so the page's own Escape
// does not also close the dialog or menu beneath it.
function onEscape(e) {
  if (e.key !== 'Escape' || e.defaultPrevented) return;
  e.preventDefault();
  closeDropdown();
}

export function closeDropdown() {
  document.getElementById('cv-dropdown')?.classList.add('hidden');
  feedStore.set({ dropdownOpen: false });
  if (outsideWired) {
    outsideWired = false;
    document.removeEventListener('click', onOutsideClick, true);
    document.removeEventListener('keydown', onEscape, true);
  }
}

async function openDropdown() {
  const el = dropdown();
  const { view, items } = feedStore.get();
  dropdownItems = view === 'active' ? items.slice(0, DROPDOWN_LIMIT) : [];
  renderDropdown();
  const bell = document.getElementById('gleanwire-btn');
  if (bell) {
    const rect = bell.getBoundingClientRect();
    el.style.top = `${rect.bottom + 6}px`;
    el.style.right = `${Math.max(8, window.innerWidth - rect.right)}px`;
  }
  el.classList.remove('hidden');
  feedStore.set({ dropdownOpen: true });
  setTimeout(() => {
    if (!feedStore.get().dropdownOpen || outsideWired) return;
    outsideWired = true;
    document.addEventListener('click', onOutsideClick, true);
    document.addEventListener('keydown', onEscape, true);
  }, 0);
  markFeedSeen();
  try {
    const r = await gleanwireRequest('GET', feedPath.dropdown);
    const got = Array.isArray(r?.items) ? r.items : [];
    if (feedStore.get().view === 'active') feedStore.set({ items: got, loaded: true });
    if (feedStore.get().dropdownOpen) {
      dropdownItems = got;
      renderDropdown();
    }
  } catch {
    /* the dropdown keeps what it shows */
  }
}

export function toggleGleanwireDropdown(event) {
  event?.preventDefault?.();
  event?.stopPropagation?.();
  if (feedStore.get().dropdownOpen) closeDropdown();
  else openDropdown();
}

setFeedViews({
  panel: { renderList: renderFeedList, refresh: loadFeedPanel },
  dropdown: {
    render: () => {
      dropdownItems = feedStore.get().view === 'active' ? feedStore.get().items.slice(0, DROPDOWN_LIMIT) : dropdownItems;
      renderDropdown();
    },
    close: closeDropdown,
  },
});

// ---- clicks in the panel and the dropdown ----

const BULK = [
  ['[data-cv-empty]', 'Delete all archived?', 'This permanently deletes every archived item. This cannot be undone.', 'DELETE', '/app/gleanwire/archived'],
  ['[data-cv-read-all]', 'Mark all as read?', 'Marks every message in your inbox as read.', 'POST', '/app/gleanwire/read-all'],
  ['[data-cv-archive-all]', 'Archive all?', 'Moves every message in your inbox to Archived.', 'POST', '/app/gleanwire/archive-all'],
  ['[data-cv-delete-all]', 'Delete all?', 'This permanently deletes every message in your inbox. This cannot be undone.', 'DELETE', '/app/gleanwire/active'],
];

// Feed requests fail silently: no reload, no toast.
function requestThenReload(method, path) {
  return gleanwireRequest(method, path).then(() => loadFeed(), () => {});
}

// The item a row shows, by the id it carries: the panel's list or the
// dropdown's (which may hold items the list does not).
function shownItem(id) {
  const same = (item) => String(item.id) === id;
  return feedStore.get().items.find(same) || dropdownItems.find(same) || null;
}

export function onFeedClick(e) {
  let el;
  if ((el = closestGenerated(e.target, '#cv-dd-viewall'))) {
    closeDropdown();
    switchPanel('gleanwire');
    return true;
  }
  if ((el = closestGenerated(e.target, '.cv-dd-item'))) {
    const item = shownItem(el.getAttribute('data-cv-open'));
    closeDropdown();
    openGleanwireItem(item);
    return true;
  }
  if (!closestGenerated(e.target, '#gleanwire-root')) return false;
  if ((el = closestGenerated(e.target, '[data-cv-tab]'))) {
    feedStore.set({ view: el.getAttribute('data-cv-tab') === 'archived' ? 'archived' : 'active', items: [], loaded: false });
    renderFeedList();
    loadFeed();
    return true;
  }
  for (const [sel, title, text, method, path] of BULK) {
    if (closestGenerated(e.target, sel)) {
      openGenericConfirm(title, text, () => requestThenReload(method, path));
      return true;
    }
  }
  if ((el = closestGenerated(e.target, '[data-cv-archive]'))) {
    requestThenReload('POST', feedPath.item(el.getAttribute('data-cv-archive'), 'archive'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-cv-unarchive]'))) {
    requestThenReload('POST', feedPath.item(el.getAttribute('data-cv-unarchive'), 'unarchive'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-cv-delete]'))) {
    const id = el.getAttribute('data-cv-delete');
    openGenericConfirm('Delete this item?', 'This removes it from your feed. This cannot be undone.', () => requestThenReload('DELETE', feedPath.item(id)));
    return true;
  }
  if ((el = closestGenerated(e.target, '.cv-body'))) {
    openGleanwireItem(shownItem(el.getAttribute('data-cv-open')));
    return true;
  }
  return false;
}
