// The list pane: header with sort, refresh and new; search; project filter;
// the list itself (patched row by row) and its footer.
import { escapeHtml, relativeTime } from '../core/text.js';
import { patchKeyed, setMarkup } from '../core/keyed-list.js';
import { SORTS, countText, emptyListText, sizeText } from './rules.js';
import { pageStore } from './store.js';

const LOCK_TIP = 'System page — cannot be deleted (you can still edit it)';

export function listPaneMarkup() {
  const { search } = pageStore.get();
  const sortItems = SORTS.map((s) => `<button type="button" class="qc-sort-opt" role="menuitemradio" aria-checked="false" data-pg-sort="${s.key}">${escapeHtml(s.label)}</button>`).join('');
  return `<div class="pg-list-head">
      <h2 class="pg-list-title">Pages</h2>
      <div class="pg-list-tools">
        <div class="pg-sort-wrap">
          <button type="button" id="pg-sort-btn" class="pg-icon-btn" title="Sort pages" aria-label="Sort pages" aria-haspopup="menu" aria-expanded="false" onclick="pagesToggleSortMenu(event)"><i class="bi bi-sort-down"></i></button>
          <div id="pg-sort-menu" class="pg-sort-menu hidden" role="menu">${sortItems}</div>
        </div>
        <button type="button" class="pg-icon-btn" title="Refresh" aria-label="Refresh" onclick="pagesBoot()"><i class="bi bi-arrow-clockwise"></i></button>
        <button type="button" class="btn-primary pg-new-btn" onclick="pagesNew()"><i class="bi bi-plus-lg"></i> New</button>
      </div>
    </div>
    <input id="pg-search" class="pg-search" type="search" placeholder="Search pages…" autocomplete="off" value="${escapeHtml(search)}" oninput="pagesOnSearchInput(this)">
    <select id="pg-project-filter" class="pg-project-filter hidden" title="Filter by project" aria-label="Filter by project" onchange="pagesOnProjectFilter(this)"></select>
    <div id="pg-list" class="pg-list" role="list"></div>
    <div id="pg-list-foot" class="pg-list-foot"></div>`;
}

function badges(p) {
  let out = '';
  if (p.deletable === false) out += `<i class="bi bi-lock-fill pg-badge" title="${LOCK_TIP}"></i>`;
  if (p.is_global) out += '<i class="bi bi-globe2 pg-badge" title="Global page"></i>';
  if (p.is_public) out += '<i class="bi bi-share-fill pg-badge" title="Shared"></i>';
  return out;
}

function itemMarkup(p, activeId, now) {
  const meta = [p.slug ? escapeHtml(p.slug) : '', sizeText(p.content_size), escapeHtml(relativeTime(p.updated_at, now))]
    .filter(Boolean).join(' · ');
  const active = activeId !== null && String(p.id) === activeId ? ' active' : '';
  return `<div class="pg-item${active}" role="listitem" tabindex="0" data-pg-open="${escapeHtml(String(p.id))}">
      <div class="pg-item-title"><span class="pg-item-name">${escapeHtml(p.title) || 'Untitled'}</span>${badges(p)}</div>
      <div class="pg-item-meta">${meta}</div>
    </div>`;
}

// The list and its footer; only the rows that changed are rewritten.
export function renderList() {
  const list = document.getElementById('pg-list');
  if (!list) return;
  const { pages, loading, search, current, total } = pageStore.get();
  const foot = document.getElementById('pg-list-foot');
  if (loading && !pages.length) {
    setMarkup(list, '<div class="pg-list-empty">Loading…</div>');
    setMarkup(foot, '');
    return;
  }
  if (!pages.length) {
    setMarkup(list, `<div class="pg-list-empty">${escapeHtml(emptyListText(search))}</div>`);
    setMarkup(foot, '');
    return;
  }
  const activeId = current ? String(current.id) : null;
  const now = Date.now();
  patchKeyed(list, pages.map((p) => ({ key: String(p.id), html: itemMarkup(p, activeId, now) })));
  setMarkup(foot, `<span>${countText(total, pages.length)}</span> · <a href="#" class="pg-unshare-all" onclick="event.preventDefault(); pagesUnshareAll()">Unshare all</a>`);
}

// ---- sort menu ----

let outsideClose = null;

export function markSortMenu() {
  const { sort } = pageStore.get();
  for (const item of document.querySelectorAll('#pg-sort-menu [data-pg-sort]')) {
    const on = item.getAttribute('data-pg-sort') === sort;
    item.classList.toggle('active', on);
    item.setAttribute('aria-checked', on ? 'true' : 'false');
  }
}

export function closeSortMenu() {
  document.getElementById('pg-sort-menu')?.classList.add('hidden');
  document.getElementById('pg-sort-btn')?.setAttribute('aria-expanded', 'false');
  if (outsideClose) document.removeEventListener('click', outsideClose, true);
  outsideClose = null;
}

export function toggleSortMenu(e) {
  e?.stopPropagation?.();
  const menu = document.getElementById('pg-sort-menu');
  if (!menu) return;
  if (!menu.classList.contains('hidden')) {
    closeSortMenu();
    return;
  }
  markSortMenu();
  menu.classList.remove('hidden');
  document.getElementById('pg-sort-btn')?.setAttribute('aria-expanded', 'true');
  const handler = (ev) => {
    if (ev.target.closest?.('#pg-sort-menu, #pg-sort-btn')) return;
    closeSortMenu();
  };
  // From the next tick, so the opening click does not close it.
  setTimeout(() => {
    if (menu.classList.contains('hidden') || outsideClose) return;
    outsideClose = handler;
    document.addEventListener('click', handler, true);
  }, 0);
}

// ---- project filter ----

export function fillProjectFilter() {
  const select = document.getElementById('pg-project-filter');
  if (!select) return;
  const { projectsForFilter, projectFilter } = pageStore.get();
  const projects = projectsForFilter || [];
  if (!projects.length) {
    select.classList.add('hidden');
    return;
  }
  const sorted = [...projects].sort((a, b) => String(a.name ?? '').localeCompare(String(b.name ?? '')));
  select.innerHTML = `<option value="">All projects</option>${sorted.map((p) => {
    const id = String(p.id);
    return `<option value="${escapeHtml(id)}"${id === projectFilter ? ' selected' : ''}>${escapeHtml(p.name) || 'Untitled'}</option>`;
  }).join('')}`;
  select.classList.remove('hidden');
}
