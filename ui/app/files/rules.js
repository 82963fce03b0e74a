// The rules of the Files panel that decide what is asked and shown: type
// filter values, icons, the name shortener, page arithmetic, the list
// command's arguments and the texts built from counts and filters. Pure.

export const TYPE_FILTERS = [
  ['', 'All types'],
  ['images', 'Images'],
  ['documents', 'Documents'],
  ['spreadsheets', 'Spreadsheets'],
  ['presentations', 'Presentations'],
  ['archives', 'Archives'],
  ['videos', 'Videos'],
  ['audio', 'Audio'],
  ['code', 'Code'],
  ['text', 'Text'],
  ['other', 'Other'],
];

export const PAGE_SIZES = [10, 25, 50, 100];
export const DEFAULT_PAGE_SIZE = 25;
export const PAGE_SIZE_KEY = 'vaultryPageSize';

// A stored or chosen page size: 10, 25, 50, 100 or "all"; anything else 25.
export function normalizePageSize(value) {
  if (value === 'all') return 'all';
  const n = Number(value);
  return PAGE_SIZES.includes(n) && String(value).trim() !== '' ? n : DEFAULT_PAGE_SIZE;
}

export { fileIconClass } from '../core/file-icons.js';

// Shortens a file name to `max` characters (code points, so no emoji or
// other astral character is cut in half), keeping a short extension whole.
export function shortenFileName(name, max = 48) {
  const chars = Array.from(String(name ?? ''));
  if (chars.length <= max) return chars.join('');
  const dot = chars.lastIndexOf('.');
  const ext = dot > 0 && chars.length - dot <= 8 ? chars.slice(dot) : [];
  const stem = ext.length ? chars.slice(0, dot) : chars;
  const room = Math.max(8, max - ext.length - 1);
  const head = Math.ceil(room * 0.6);
  const tail = room - head;
  return [...stem.slice(0, head), '…', ...(tail > 0 ? stem.slice(-tail) : []), ...ext].join('');
}

// Whether the search, type or date filters narrow the list (the project
// filter is not one of them: the bulk delete cannot honour it).
export function hasNarrowingFilter(s) {
  return Boolean(s.vaultrySearchQuery || s.vaultryTypeFilter || s.vaultryDateFrom || s.vaultryDateTo);
}

export function hasAnyFilter(s) {
  return hasNarrowingFilter(s) || Boolean(s.vaultryProjectFilter);
}

// The bulk delete removes what matches the search, type and dates across all
// projects, so it is offered only when no project filter narrows the list
// further: otherwise it would delete files the list does not show.
export function canDeleteMatching(s) {
  return hasNarrowingFilter(s) && !s.vaultryProjectFilter && Number(s.vaultryTotal) > 0;
}

// The number the list speaks of: the total, or the files received when the
// total is 0.
export function shownCount(s) {
  const total = Number(s.vaultryTotal) || 0;
  return total || (Array.isArray(s.vaultryFiles) ? s.vaultryFiles.length : 0);
}

export function pageCount(n, size) {
  if (size === 'all') return 1;
  return Math.max(1, Math.ceil(n / size));
}

export function clampPage(page, n, size) {
  const p = Math.floor(Number(page)) || 1;
  return Math.min(Math.max(1, p), pageCount(n, size));
}

// The arguments of list_vaultry_files for the current filters and page.
export function listArgs(s) {
  const args = {
    q: s.vaultrySearchQuery || null,
    fileType: s.vaultryTypeFilter || null,
    dateFrom: s.vaultryDateFrom || null,
    dateTo: s.vaultryDateTo || null,
    projectId: s.vaultryProjectFilter || null,
  };
  if (s.vaultryPageSize !== 'all') {
    args.limit = s.vaultryPageSize;
    const offset = (s.vaultryPage - 1) * s.vaultryPageSize;
    if (offset > 0) args.offset = offset;
  }
  return args;
}

// The filter the bulk delete is given, recorded in the dialog.
export function matchingFilter(s) {
  return {
    q: s.vaultrySearchQuery || '',
    type: s.vaultryTypeFilter || '',
    dateFrom: s.vaultryDateFrom || '',
    dateTo: s.vaultryDateTo || '',
  };
}

export const plural = (n, word) => `${word}${n === 1 ? '' : 's'}`;

export function listHeadText(n, filtered) {
  return filtered ? `${n} ${plural(n, 'result')} (filtered)` : `Files · ${n}`;
}

// "name contains "q", type: images, from 2024-01-01, to 2024-02-01"
export function matchingCriteria(filter) {
  const parts = [];
  if (filter.q) parts.push(`name contains "${filter.q}"`);
  if (filter.type) parts.push(`type: ${filter.type}`);
  if (filter.dateFrom) parts.push(`from ${filter.dateFrom}`);
  if (filter.dateTo) parts.push(`to ${filter.dateTo}`);
  return parts.join(', ');
}

export function matchingDeleteTexts(n, filter) {
  return {
    name: `${n} ${plural(n, 'file')} matching ${matchingCriteria(filter)}`,
    button: `Delete ${n} ${plural(n, 'file')}`,
  };
}

// The pager line: "Showing all 30" or "Page 2 of 3 · 26–50 of 60".
export function pagerText(n, page, size) {
  if (size === 'all') return `Showing all ${n}`;
  const pages = pageCount(n, size);
  const p = clampPage(page, n, size);
  const first = (p - 1) * size + 1;
  const last = Math.min(n, p * size);
  return `Page ${p} of ${pages} · ${first}–${last} of ${n}`;
}
