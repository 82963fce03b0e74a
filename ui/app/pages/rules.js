// The Pages panel's text and list rules: slugs, sort keys, sizes, the list
// query and the short texts of the list. Pure, so they are tested alone.

export const TITLE_MAX = 500;
export const SLUG_INPUT_MAX = 200;
export const SLUG_MAX = 80;
export const GLOBAL_CONTENT_MAX = 8000;
export const LIST_LIMIT = 500;

export const SORTS = [
  { key: 'updated', label: 'Recently updated' },
  { key: 'created', label: 'Recently created' },
  { key: 'title_asc', label: 'Title A→Z' },
  { key: 'title_desc', label: 'Title Z→A' },
  { key: 'size_desc', label: 'Largest first' },
  { key: 'size_asc', label: 'Smallest first' },
];

// A stored or chosen sort key; anything unknown is the default.
export function sortKey(value) {
  return SORTS.some((s) => s.key === value) ? value : 'updated';
}

// The slug a title gives: lower case, accents dropped, every other run of
// characters one "-", no "-" at either end, at most 80 characters.
export function slugify(title) {
  return String(title ?? '')
    .toLowerCase()
    .normalize('NFKD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/[^a-z0-9]+/g, '-')
    .replace(/^-+|-+$/g, '')
    .slice(0, SLUG_MAX);
}

// What a slug edit means: a non-empty slug is the user's own; clearing it
// lets the slug follow the title again.
export const slugDirtyAfterInput = (value) => String(value ?? '').trim() !== '';

// The slug after a title edit: derived while it follows the title, else kept.
export function slugAfterTitle(page, slugDirty) {
  return slugDirty ? page.slug ?? '' : slugify(page.title);
}

export function sizeText(bytes) {
  const n = Number(bytes) || 0;
  if (n < 1024) return `${n} B`;
  if (n < 1024 * 1024) return `${(n / 1024).toFixed(1)} KB`;
  return `${(n / (1024 * 1024)).toFixed(1)} MB`;
}

// GET path of the list: q, projectId, sort, limit, in that order.
export function listPath({ search, projectFilter, sort }) {
  const parts = [];
  if (search) parts.push(`q=${encodeURIComponent(search)}`);
  if (projectFilter) parts.push(`projectId=${encodeURIComponent(projectFilter)}`);
  parts.push(`sort=${encodeURIComponent(sortKey(sort))}`, `limit=${LIST_LIMIT}`);
  return `/app/pages?${parts.join('&')}`;
}

export const pagePath = (id, rest = '') => `/app/pages/${encodeURIComponent(String(id ?? ''))}${rest}`;

export function countText(total, listLength) {
  const n = Number(total) > 0 ? Number(total) : listLength;
  return `${n} ${n === 1 ? 'page' : 'pages'}`;
}

export const emptyListText = (search) => (search
  ? 'No pages match your search.'
  : 'No pages yet. Click “New page” to start.');

// Why a page may not be deleted (the tooltip), or null when it may.
export function deleteBlockedReason(page) {
  if (!page) return 'No page open';
  if (page.deletable === false) return 'System page — cannot be deleted (you can still edit it)';
  if (page.is_global) return 'Unset global before deleting';
  return null;
}

// The toast when content is too long to become the global page, or null.
export function globalTooLong(content) {
  const length = String(content ?? '').length;
  return length > GLOBAL_CONTENT_MAX
    ? `Global page content must be ${GLOBAL_CONTENT_MAX} characters or fewer (currently ${length}).`
    : null;
}

// The list entry after a save answered: the fields the list shows.
export function mergeSaved(entry, saved) {
  const next = { ...entry };
  for (const key of ['title', 'slug', 'is_public', 'is_global', 'content_size']) {
    if (saved[key] !== undefined) next[key] = saved[key];
  }
  if (saved.updated_at) next.updated_at = saved.updated_at;
  return next;
}

// Image addresses that live only as long as this page does (`blob:`), in
// Markdown image syntax or HTML.
export function blobAddresses(markdown) {
  const found = new Set();
  for (const m of String(markdown ?? '').matchAll(/blob:[^\s)"'<>]+/g)) found.add(m[0]);
  return [...found];
}
