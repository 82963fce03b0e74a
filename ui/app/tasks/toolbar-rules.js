// What the toolbar decides: whether a filter is active, what clearing the
// tasks would delete and how to say so, and the export's arguments and file.
import { parseAssignee, isSortKey, DEFAULT_SORT, STATUS_KEYS, priorityLabel } from './vocabulary.js';

const list = (v) => (Array.isArray(v) ? v : []);

export function filterActive(s) {
  return Boolean(s.filterPriority || s.filterAssignee || list(s.filterTags).length || s.filterProject || s.searchQuery);
}

export const normaliseSort = (key) => (isSortKey(key) ? key : DEFAULT_SORT);

function assigneeKeys(value) {
  const a = parseAssignee(value);
  if (a.kind === 'agent') return { assigneeAgentId: a.id };
  if (a.kind === 'user') return { assigneeUserId: a.id };
  if (a.kind === 'unassigned') return { unassigned: true };
  return {};
}

// The body of a clear. The service's clear takes no project or priority, so
// those two filters cannot narrow it: the warning names them instead of
// letting the user believe they do.
export function clearFilterBody(s) {
  const body = { ...assigneeKeys(s.filterAssignee) };
  const tags = list(s.filterTags);
  if (tags.length) {
    body.tags = tags.slice();
    if (s.filterTagMatch === 'all') body.tagMatch = 'all';
  }
  if (s.searchQuery) body.q = s.searchQuery;
  return body;
}

export function clearWarning(s, projectName = '') {
  const body = clearFilterBody(s);
  const narrowed = Object.keys(body).length > 0;
  let text = narrowed
    ? 'This will delete every task matching the current filter. This cannot be undone.'
    : 'No filters are set — this will delete EVERY task in your team. This cannot be undone.';
  const ignored = [];
  if (s.filterPriority) ignored.push(`priority (${priorityLabel(s.filterPriority)})`);
  if (s.filterProject) ignored.push(`project (${projectName || s.filterProject})`);
  if (ignored.length) text += ` The ${ignored.join(' and ')} filter${ignored.length > 1 ? 's do' : ' does'} not narrow a clear.`;
  return text;
}

// The export choices kept while the dialog is open, taken from the filters.
export function exportChoices(s) {
  return { format: 'csv', priority: s.filterPriority || '', tag: list(s.filterTags)[0] || '', assignee: s.filterAssignee || '' };
}

export function exportArgs(choices, statuses = [], dateFrom = '', dateTo = '') {
  const args = { format: choices.format || 'csv' };
  const checked = STATUS_KEYS.filter((k) => statuses.includes(k));
  if (checked.length) args.statuses = checked;
  if (choices.priority) args.priority = choices.priority;
  if (choices.tag) args.tag = choices.tag;
  Object.assign(args, assigneeKeys(choices.assignee));
  if (dateFrom) args.dateFrom = dateFrom;
  if (dateTo) args.dateTo = dateTo;
  return args;
}

const FILTER_NAMES = { csv: 'CSV', xlsx: 'Excel Spreadsheet', pdf: 'PDF Document' };

export function exportFileName(format, now = new Date()) {
  const d = now.toISOString().slice(0, 10).replace(/-/g, '');
  return `corvane-tasks-${d}.${format}`;
}

export function exportDialogOptions(format, now = new Date()) {
  return { defaultPath: exportFileName(format, now), filters: [{ name: FILTER_NAMES[format] || 'File', extensions: [format] }] };
}

// The tag filter's option rows for a search text.
export function tagFilterRows(tags, chosen, search) {
  const all = list(tags).map(String);
  if (!all.length) return { empty: 'No tags yet', rows: [] };
  const q = String(search ?? '').trim().toLowerCase();
  const rows = all.filter((t) => !q || t.toLowerCase().includes(q)).map((tag) => ({ tag, active: list(chosen).includes(tag) }));
  return rows.length ? { empty: null, rows } : { empty: 'No matching tags', rows };
}

export function tagFilterLabel(chosen) {
  const tags = list(chosen);
  if (!tags.length) return null;
  return tags.length === 1 ? tags[0] : `${tags.length} tags`;
}

export function toggleTag(chosen, tag) {
  const tags = list(chosen);
  return tags.includes(tag) ? tags.filter((t) => t !== tag) : [...tags, tag];
}

// "{n} task" / "{n} tasks"; a count of 0 is "0".
export const countLabel = (n, word) => `${Number(n) || 0} ${word}${Number(n) === 1 ? '' : 's'}`;

// Which way the tag filter's menu opens from its trigger: to the left when
// it would pass the window's right edge (8 px margin), upwards when it would
// pass the bottom (4 px gap) and there is room above for all of it.
export function tagMenuFlip(trigger, menu, view) {
  return {
    x: trigger.left + menu.width > view.width - 8,
    y: trigger.bottom + menu.height + 4 > view.height && trigger.top > menu.height + 4,
  };
}
