// Loading the file list and changing its filters and page. Loads may
// overlap (typing, paging); only the answer to the newest one is shown, so
// an older, slower answer never replaces the list of the current filters.
import { invoke } from '../bridge.js';
import { pageState } from '../core/state.js';
import { callHandler } from '../core/registry.js';
import { writeSetting } from '../core/storage.js';
import { filesStore, filesState } from './store.js';
import { listArgs, hasAnyFilter, normalizePageSize, clampPage, shownCount, PAGE_SIZE_KEY } from './rules.js';
import { renderProjectFilter, renderVaultryList, renderVaultryListFailure } from './files-panel.js';

const FILTER_DELAY_MS = 300;
let latestLoad = 0;
let filterTimer = null;

// The projects of the filter come from the projects feature; without it
// (or on any failure) there are none and the filter stays hidden.
async function fillProjectFilter() {
  if (filesState().vaultryProjectsForFilter === null) {
    let projects = [];
    try {
      const got = await callHandler('listProjectsForFilter');
      projects = Array.isArray(got) ? got.filter((p) => p && p.id !== undefined && p.id !== null) : [];
    } catch {
      projects = [];
    }
    filesStore.set({ vaultryProjectsForFilter: projects });
  }
  renderProjectFilter();
}

function setSpin(on) {
  document.getElementById('vaultry-refresh-icon')?.classList.toggle('spinning', on);
}

function showClearButton() {
  document.getElementById('vaultry-clear-filters-btn')?.classList.toggle('hidden', !hasAnyFilter(filesState()));
}

export async function loadVaultryFiles() {
  if (!document.getElementById('vaultry-file-list') || !pageState.token) return;
  fillProjectFilter();
  const load = ++latestLoad;
  setSpin(true);
  showClearButton();
  try {
    const result = await invoke('list_vaultry_files', listArgs(filesState()));
    if (load !== latestLoad) return;
    const files = Array.isArray(result?.files) ? result.files : [];
    const total = typeof result?.total === 'number' && Number.isFinite(result.total) ? result.total : files.length;
    filesStore.set({ vaultryFiles: files, vaultryTotal: total });
    const s = filesState();
    const page = clampPage(s.vaultryPage, shownCount(s), s.vaultryPageSize);
    if (page !== s.vaultryPage) {
      filesStore.set({ vaultryPage: page });
      // The list shrank under us (a delete elsewhere): a page past the end
      // is empty though files remain, so show the last page instead.
      if (!files.length && total > 0) {
        loadVaultryFiles();
        return;
      }
    }
    renderVaultryList();
  } catch (e) {
    if (load !== latestLoad) return;
    console.error('[BF] Failed to load Vaultry files:', e);
    renderVaultryListFailure();
  } finally {
    if (load === latestLoad) setSpin(false);
  }
}

function reloadFromFirstPage() {
  filesStore.set({ vaultryPage: 1 });
  return loadVaultryFiles();
}

function reloadSoon() {
  if (filterTimer !== null) clearTimeout(filterTimer);
  filterTimer = setTimeout(() => {
    filterTimer = null;
    reloadFromFirstPage();
  }, FILTER_DELAY_MS);
}

export function handleVaultrySearch(value) {
  filesStore.set({ vaultrySearchQuery: String(value ?? '').trim() });
  reloadSoon();
}

// An empty date input shows a date pattern the web view fills with today;
// it is greyed so that it does not read as a filter.
function markEmptyDates() {
  for (const id of ['vaultry-date-from', 'vaultry-date-to']) {
    const el = document.getElementById(id);
    if (el) el.classList.toggle('is-empty', !el.value);
  }
}

export function handleVaultryDateFilter() {
  filesStore.set({
    vaultryDateFrom: document.getElementById('vaultry-date-from')?.value || '',
    vaultryDateTo: document.getElementById('vaultry-date-to')?.value || '',
  });
  markEmptyDates();
  reloadSoon();
}

export function handleVaultryTypeFilter(value) {
  filesStore.set({ vaultryTypeFilter: String(value ?? '') });
  return reloadFromFirstPage();
}

export function handleVaultryProjectFilter(value) {
  filesStore.set({ vaultryProjectFilter: String(value ?? '') });
  return reloadFromFirstPage();
}

export function clearVaultryFilters() {
  if (filterTimer !== null) clearTimeout(filterTimer);
  filterTimer = null;
  filesStore.set({ vaultrySearchQuery: '', vaultryTypeFilter: '', vaultryDateFrom: '', vaultryDateTo: '', vaultryProjectFilter: '' });
  for (const id of ['vaultry-search-input', 'vaultry-date-from', 'vaultry-date-to']) {
    const el = document.getElementById(id);
    if (el) el.value = '';
  }
  for (const id of ['vaultry-type-filter', 'vaultry-project-filter']) {
    const el = document.getElementById(id);
    if (el) el.value = '';
  }
  markEmptyDates();
  return reloadFromFirstPage();
}

export function vaultryOnPageSizeChange(value) {
  const size = normalizePageSize(value);
  writeSetting(PAGE_SIZE_KEY, size);
  filesStore.set({ vaultryPageSize: size });
  return reloadFromFirstPage();
}

export function vaultryGoToPage(page) {
  const s = filesState();
  if (s.vaultryPageSize === 'all') return undefined;
  filesStore.set({ vaultryPage: clampPage(page, shownCount(s), s.vaultryPageSize) });
  return loadVaultryFiles();
}

// Sets the project filter from outside the panel (a project's dashboard),
// back to the first page; the list loads when the panel is shown.
export function filesFilterByProject(projectId) {
  filesStore.set({ vaultryProjectFilter: projectId ? String(projectId) : '', vaultryPage: 1 });
}
