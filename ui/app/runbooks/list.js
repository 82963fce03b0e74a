// The Runbooks panel's list: tiles in the service's order, or a table
// sorted by the stored column.
import { escapeHtml as esc } from '../core/text.js';
import { writeSetting } from '../core/storage.js';
import { runbooksRequest } from '../core/proxy.js';
import { runbookStore, pending, readStoredViewSettings, stopTimers } from './store.js';
import { SORT_COLUMNS, nextSort, parseSort, plural, shortRelativeTime, sortRunbooks } from './rules.js';
import { triggerBadges } from './badges.js';
import { callRunbookHook } from './hooks.js';

export const root = () => document.getElementById('runbooks-root');

const dot = (color) => `<span class="rbk-dot"${color ? ` style="background:${esc(safeColor(color))}"` : ''}></span>`;

// Only a plain colour value may reach a style attribute.
export function safeColor(color) {
  return /^#[0-9a-fA-F]{3,8}$/.test(String(color ?? '')) ? color : '';
}

export function projectChip(project) {
  if (!project || !project.name) return '';
  return `<span class="rbk-chip rbk-chip-project">${dot(project.color)}${esc(project.name)}</span>`;
}

function toolbar(s) {
  const tile = s.displayView === 'tile';
  return `<div class="rbk-toolbar">
    <span class="rbk-count">${esc(plural(s.runbooks.length, 'runbook'))}</span>
    <div class="rbk-toolbar-actions">
      <div class="rbk-view-toggle">
        <button type="button" class="rbk-icon-btn${tile ? ' active' : ''}" title="Tile view" aria-pressed="${tile}" data-rbk-view="tile"><i class="bi bi-grid"></i></button>
        <button type="button" class="rbk-icon-btn${tile ? '' : ' active'}" title="List view" aria-pressed="${!tile}" data-rbk-view="list"><i class="bi bi-list-ul"></i></button>
      </div>
      ${s.templatesEnabled ? '<button type="button" class="btn-secondary" data-rbk-action="templates">Browse Templates</button>' : ''}
      <button type="button" class="btn-primary" data-rbk-action="new">New Runbook</button>
    </div>
  </div>`;
}

function tile(r) {
  const meta = [plural(r.step_count ?? 0, 'task')];
  if (r.run_count) meta.push(plural(r.run_count, 'run'));
  return `<div class="rbk-tile" role="link" tabindex="0" data-rbk-open="${esc(r.id)}">
    <div class="rbk-tile-name">${dot(r.color)}<span>${esc(r.name)}</span></div>
    ${r.description ? `<div class="rbk-tile-desc">${esc(r.description)}</div>` : ''}
    <div class="rbk-meta">${meta.map((m) => `<span>${esc(m)}</span>`).join('')}${projectChip(r.project)}${triggerBadges(r)}</div>
  </div>`;
}

function header(column, sort) {
  const { column: sorted, direction } = parseSort(sort);
  const active = sorted === column;
  const caret = active ? `<i class="bi bi-caret-${direction === 'asc' ? 'up' : 'down'}-fill"></i>` : '';
  const aria = active ? ` aria-sort="${direction === 'asc' ? 'ascending' : 'descending'}"` : '';
  return `<th tabindex="0" data-rbk-sort="${column}"${aria}>${esc(SORT_COLUMNS[column].header)}${caret}</th>`;
}

function row(r) {
  const last = r.last_run_at ? `<span title="${esc(new Date(r.last_run_at).toLocaleString())}">${esc(shortRelativeTime(r.last_run_at))}</span>` : '—';
  return `<tr tabindex="0" data-rbk-open="${esc(r.id)}">
    <td class="rbk-cell-name">${dot(r.color)}${esc(r.name)}</td>
    <td>${esc(r.step_count ?? 0)}</td>
    <td>${projectChip(r.project) || '—'}</td>
    <td>${triggerBadges(r) || '—'}</td>
    <td>${r.run_count ? esc(r.run_count) : '—'}</td>
    <td>${last}</td>
  </tr>`;
}

export function renderList() {
  const host = root();
  if (!host) return;
  const s = runbookStore.get();
  let body;
  if (!s.runbooks.length) {
    body = '<div class="rbk-empty"><p>No runbooks yet.</p><p class="text-muted">Create one to run a sequence of tasks together.</p></div>';
  } else if (s.displayView === 'tile') {
    body = `<div class="rbk-tiles">${s.runbooks.map(tile).join('')}</div>`;
  } else {
    body = `<table class="rbk-table"><thead><tr>${Object.keys(SORT_COLUMNS).map((c) => header(c, s.sort)).join('')}</tr></thead>
      <tbody>${sortRunbooks(s.runbooks, s.sort).map(row).join('')}</tbody></table>`;
  }
  host.innerHTML = toolbar(s) + body;
}

export function setDisplayView(view) {
  runbookStore.set({ displayView: view === 'list' ? 'list' : 'tile' });
  writeSetting('bf_runbooks_view', runbookStore.get().displayView);
  renderList();
}

export function sortBy(column) {
  const sort = nextSort(runbookStore.get().sort, column);
  runbookStore.set({ sort });
  writeSetting('bf_runbooks_sort', sort);
  renderList();
}

export async function loadList(openDetail) {
  runbookStore.set(readStoredViewSettings());
  const openId = pending.openId;
  pending.openId = null;
  if (!openId) {
    stopTimers();
    runbookStore.set({ view: 'list', current: null, activeRun: null });
    const host = root();
    if (host) host.innerHTML = '<p class="text-muted">Loading runbooks…</p>';
  }
  try {
    const data = await runbooksRequest('GET', '/app/runbooks');
    runbookStore.set({
      runbooks: Array.isArray(data?.runbooks) ? data.runbooks : [],
      templatesEnabled: Boolean(data?.runbookTemplates),
      wizardEnabled: Boolean(data?.runbookWizard),
    });
  } catch (e) {
    const host = root();
    if (host) host.innerHTML = `<p class="rbk-error">${esc(e?.message || String(e))}</p>`;
    return;
  }
  if (openId) {
    await openDetail(openId);
    return;
  }
  if (runbookStore.get().view !== 'list') return;
  renderList();
  if (pending.inbox) {
    const inbox = pending.inbox;
    pending.inbox = null;
    callRunbookHook('openNewEditor', { inbox });
  }
}

