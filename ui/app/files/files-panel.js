// The Files panel's markup: the header and toolbar, and the list region,
// which is patched in place (a share toggle rewrites one row, not the list).
import { escapeHtml, relativeTime } from '../core/text.js';
import { patchKeyed, setMarkup, forgetMarkup } from '../core/keyed-list.js';
import { filesState } from './store.js';
import {
  TYPE_FILTERS, PAGE_SIZES, fileIconClass, shortenFileName, hasNarrowingFilter, canDeleteMatching, shownCount,
  pageCount, clampPage, listHeadText, pagerText,
} from './rules.js';

function typeOptions(selected) {
  return TYPE_FILTERS.map(([value, label]) => `<option value="${escapeHtml(value)}"${value === selected ? ' selected' : ''}>${escapeHtml(label)}</option>`).join('');
}

export function renderFilesPanel() {
  const s = filesState();
  return `
<div class="vaultry-panel">
  <div class="panel-head">
    <div>
      <h2 class="panel-title">My Files</h2>
      <p class="panel-subtitle">Your files — click a file to open it, or use the Upload panel to add more.</p>
    </div>
    <button class="btn-icon-action" type="button" title="Refresh" onclick="loadVaultryFiles()"><i id="vaultry-refresh-icon" class="bi bi-arrow-clockwise"></i></button>
  </div>
  <div class="vaultry-toolbar">
    <input id="vaultry-search-input" class="vaultry-input vaultry-search" type="search" placeholder="Search by name…" value="${escapeHtml(s.vaultrySearchQuery)}" oninput="handleVaultrySearch(this.value)">
    <select id="vaultry-type-filter" class="vaultry-input" aria-label="File type" onchange="handleVaultryTypeFilter(this.value)">${typeOptions(s.vaultryTypeFilter)}</select>
    <span id="vaultry-project-filter-wrap" class="hidden"><select id="vaultry-project-filter" class="vaultry-input" aria-label="Project" onchange="handleVaultryProjectFilter(this.value)"><option value="">All projects</option></select></span>
    <label class="vaultry-date">From <input id="vaultry-date-from" class="vaultry-input${s.vaultryDateFrom ? '' : ' is-empty'}" type="date" value="${escapeHtml(s.vaultryDateFrom)}" onchange="handleVaultryDateFilter()"></label>
    <label class="vaultry-date">To <input id="vaultry-date-to" class="vaultry-input${s.vaultryDateTo ? '' : ' is-empty'}" type="date" value="${escapeHtml(s.vaultryDateTo)}" onchange="handleVaultryDateFilter()"></label>
    <button id="vaultry-clear-filters-btn" class="btn-secondary${hasNarrowingFilter(s) ? '' : ' hidden'}" type="button" onclick="clearVaultryFilters()">Clear</button>
  </div>
  <div id="vaultry-file-list" class="vaultry-file-list"><div class="vaultry-loading text-muted">Loading…</div></div>
</div>`;
}

// The project select: "All projects" and one option per project; hidden
// while there are none.
export function renderProjectFilter() {
  const wrap = document.getElementById('vaultry-project-filter-wrap');
  const select = document.getElementById('vaultry-project-filter');
  if (!wrap || !select) return;
  const s = filesState();
  const projects = Array.isArray(s.vaultryProjectsForFilter) ? s.vaultryProjectsForFilter : [];
  if (!projects.length) {
    wrap.classList.add('hidden');
    return;
  }
  select.innerHTML = `<option value="">All projects</option>${projects.map((p) =>
    `<option value="${escapeHtml(p.id)}"${String(p.id) === s.vaultryProjectFilter ? ' selected' : ''}>${escapeHtml(p.name)}</option>`).join('')}`;
  wrap.classList.remove('hidden');
}

function emptyState(filtered) {
  if (filtered) {
    return `<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-search"></i></div>
<div class="empty-state-text">No files match your filters</div>
<button class="btn-secondary vaultry-empty-clear" type="button" onclick="clearVaultryFilters()">Clear filters</button></div>`;
  }
  return '<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-inbox"></i></div><div class="empty-state-text">No files yet</div></div>';
}

export function fileRowMarkup(file, now = Date.now()) {
  const id = escapeHtml(file.id);
  const name = String(file.filename ?? '');
  const project = file.project && typeof file.project === 'object' && file.project.id ? file.project : null;
  const meta = [
    file.file_size_formatted ? `<span class="inbox-tag">${escapeHtml(file.file_size_formatted)}</span>` : '',
    file.mime_type ? `<span>${escapeHtml(file.mime_type)}</span>` : '',
    file.created_at ? `<span class="inbox-item-time">${escapeHtml(relativeTime(file.created_at, now))}</span>` : '',
  ].join('');
  const shared = file.is_public === true;
  return `<div class="inbox-item vaultry-row">
  <div class="inbox-item-icon vaultry-open" data-vaultry-open="${id}" title="Open file"><i class="bi ${fileIconClass(file.mime_type)}"></i></div>
  <div class="inbox-item-body vaultry-open" data-vaultry-open="${id}" role="button" tabindex="0" title="Open file">
    <div class="inbox-item-text vaultry-name" title="${escapeHtml(name)}">${escapeHtml(shortenFileName(name))}</div>
    <div class="inbox-item-meta">${meta}</div>
  </div>
  <div class="vaultry-actions">
    <button class="btn-icon-action${project ? ' accent' : ''}" type="button" data-vaultry-project="${id}" title="${project ? `Project: ${escapeHtml(project.name)}` : 'Add to project'}"><i class="bi bi-collection"></i></button>
    <button class="btn-icon-action${shared ? ' accent' : ''}" type="button" data-vaultry-share="${id}" title="${shared ? 'Public — click to manage' : 'Share publicly'}"><i class="bi ${shared ? 'bi-share-fill' : 'bi-share'}"></i></button>
    <button class="btn-icon-action" type="button" data-vaultry-send="${id}" title="Send to agent"><i class="bi bi-telegram"></i></button>
    <button class="btn-icon-action btn-remove" type="button" data-vaultry-delete="${id}" title="Delete file"><i class="bi bi-trash"></i></button>
  </div>
</div>`;
}

function pagerMarkup(n, page, size) {
  if (n <= 10) return '';
  const pages = pageCount(n, size);
  const all = size === 'all';
  const options = [...PAGE_SIZES.map((v) => [String(v), String(v)]), ['all', 'All']]
    .map(([v, label]) => `<option value="${v}"${String(size) === v ? ' selected' : ''}>${label}</option>`).join('');
  return `<div class="vaultry-pager">
  <label class="vaultry-pager-size">Show <select id="vaultry-page-size" class="vaultry-input" onchange="vaultryOnPageSizeChange(this.value)">${options}</select> per page</label>
  <div class="vaultry-pager-nav">
    <button class="btn-icon-action" type="button" title="Previous page" data-vaultry-page="${page - 1}"${all || page <= 1 ? ' disabled' : ''}><i class="bi bi-chevron-left"></i></button>
    <span class="vaultry-pager-text">${escapeHtml(pagerText(n, page, size))}</span>
    <button class="btn-icon-action" type="button" title="Next page" data-vaultry-page="${page + 1}"${all || page >= pages ? ' disabled' : ''}><i class="bi bi-chevron-right"></i></button>
  </div>
</div>`;
}

// Renders the list region from the store; rows keep their elements when
// their markup did not change.
export function renderVaultryList() {
  const list = document.getElementById('vaultry-file-list');
  if (!list) return;
  const s = filesState();
  const filtered = hasNarrowingFilter(s);
  const files = Array.isArray(s.vaultryFiles) ? s.vaultryFiles : [];
  if (!files.length) {
    setMarkup(list, emptyState(filtered));
    return;
  }
  if (!list.querySelector(':scope > .vaultry-rows')) {
    list.innerHTML = '<div class="vaultry-list-head"></div><div class="vaultry-rows"></div><div class="vaultry-pager-host"></div>'
      + '<div class="vaultry-unshare-all"><a href="#" class="vaultry-unshare-all-link" data-vaultry-unshare-all>Unshare all files</a></div>';
    forgetMarkup(list);
  }
  const n = shownCount(s);
  const page = clampPage(s.vaultryPage, n, s.vaultryPageSize);
  const head = `<span class="vaultry-count">${escapeHtml(listHeadText(n, filtered))}</span>${canDeleteMatching(s)
    ? `<button class="btn-remove vaultry-delete-matching" type="button" onclick="deleteVaultryMatching()"><i class="bi bi-funnel"></i> Delete all ${n} matching</button>` : ''}`;
  setMarkup(list.querySelector('.vaultry-list-head'), head);
  const now = Date.now();
  patchKeyed(list.querySelector('.vaultry-rows'), files.map((f) => ({ key: f.id, html: fileRowMarkup(f, now) })));
  setMarkup(list.querySelector('.vaultry-pager-host'), pagerMarkup(n, page, s.vaultryPageSize));
}

// The empty state shown when the list could not be loaded.
export function renderVaultryListFailure() {
  const list = document.getElementById('vaultry-file-list');
  if (list) setMarkup(list, '<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-exclamation-triangle"></i></div><div class="empty-state-text">Failed to load files</div></div>');
}
