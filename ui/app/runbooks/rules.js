// The runbook screens' decisions, free of the page: sorting, trigger counts,
// cost and time texts, the run history's pages and the idle poll's
// signature.

export const RUN_PAGE_SIZES = [10, 25, 50, 100];
export const ACTIVE_POLL_MS = 2000;
export const ACTIVE_POLL_RETRY_MS = 3500;
export const IDLE_POLL_MS = 5000;
export const IDLE_POLL_RETRY_MS = 7000;

const n = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
const lower = (s) => String(s ?? '').toLowerCase();

export function triggerCount(triggers) {
  if (!triggers || typeof triggers !== 'object') return 0;
  let count = 0;
  if (triggers.schedule) count += 1;
  if (triggers.webhook) count += 1;
  if (triggers.postback) count += 1;
  if (Array.isArray(triggers.inbox_addresses)) count += triggers.inbox_addresses.length;
  else count += n(triggers.inbox);
  return count;
}

function timeOf(value) {
  if (!value) return 0;
  const t = Date.parse(value);
  return Number.isNaN(t) ? 0 : t;
}

// column -> {header, asc, desc, first, value(runbook) -> comparable}
export const SORT_COLUMNS = {
  name: { header: 'Name', first: 'asc', value: (r) => lower(r.name) },
  tasks: { header: 'Tasks', first: 'desc', value: (r) => n(r.step_count) },
  project: { header: 'Project', first: 'asc', value: (r) => lower(r.project?.name) },
  triggers: { header: 'Triggers', first: 'desc', value: (r) => triggerCount(r.triggers) },
  runs: { header: 'Runs', first: 'desc', value: (r) => n(r.run_count) },
  lastrun: { header: 'Last Run', first: 'desc', value: (r) => timeOf(r.last_run_at) },
};

export const SORT_KEYS = Object.keys(SORT_COLUMNS).flatMap((c) => [`${c}_asc`, `${c}_desc`]);
export const DEFAULT_SORT = 'lastrun_desc';

export function readSort(stored) {
  return SORT_KEYS.includes(stored) ? stored : DEFAULT_SORT;
}

export function readRunsPageSize(stored) {
  const size = Number(stored);
  return RUN_PAGE_SIZES.includes(size) && String(size) === String(stored).trim() ? size : 10;
}

// The sort after a click on a column's header.
export function nextSort(current, column) {
  const def = SORT_COLUMNS[column];
  if (!def) return current;
  if (current === `${column}_asc`) return `${column}_desc`;
  if (current === `${column}_desc`) return `${column}_asc`;
  return `${column}_${def.first}`;
}

export function parseSort(key) {
  const at = key.lastIndexOf('_');
  return { column: key.slice(0, at), direction: key.slice(at + 1) };
}

function compare(a, b) {
  if (typeof a === 'string' || typeof b === 'string') return String(a).localeCompare(String(b));
  return a - b;
}

// A sorted copy: by the column, ties by the lower-cased name; a descending
// key reverses the whole order, tie-break included.
export function sortRunbooks(runbooks, key) {
  const { column, direction } = parseSort(readSort(key));
  const value = SORT_COLUMNS[column].value;
  const sorted = [...runbooks].sort((x, y) => compare(value(x), value(y)) || lower(x.name).localeCompare(lower(y.name)));
  return direction === 'desc' ? sorted.reverse() : sorted;
}

export const plural = (count, one, many = `${one}s`) => `${count} ${count === 1 ? one : many}`;

// "Free" for nothing; $ with 4 decimals under a cent, else 2.
export function costText(micros) {
  const m = Number(micros);
  if (!Number.isFinite(m) || m <= 0) return 'Free';
  const dollars = m / 1_000_000;
  return `$${dollars.toFixed(dollars < 0.01 ? 4 : 2)}`;
}

export function shortRelativeTime(value, now = Date.now()) {
  const t = value ? Date.parse(value) : NaN;
  if (Number.isNaN(t)) return '';
  const s = Math.max(0, Math.floor((now - t) / 1000));
  if (s < 60) return 'just now';
  const m = Math.floor(s / 60);
  if (m < 60) return `${m}m ago`;
  const h = Math.floor(m / 60);
  if (h < 24) return `${h}h ago`;
  const d = Math.floor(h / 24);
  if (d < 7) return `${d}d ago`;
  if (d < 30) return `${Math.floor(d / 7)}w ago`;
  if (d < 365) return `${Math.floor(d / 30)}mo ago`;
  return `${Math.floor(d / 365)}y ago`;
}

// What the idle poll compares: every run's id and status, and the total.
export function runsSignature(detail) {
  const runs = Array.isArray(detail?.runs) ? detail.runs : [];
  return `${runs.map((r) => `${r.id}:${r.status}`).join('|')}#${detail?.stats?.total}`;
}

export function runsTotal(detail) {
  const total = detail?.stats?.total;
  if (typeof total === 'number' && Number.isFinite(total)) return total;
  return Array.isArray(detail?.runs) ? detail.runs.length : 0;
}

export function pageCount(total, size) {
  return Math.max(1, Math.ceil(total / size));
}

export function clampPage(page, total, size) {
  return Math.min(Math.max(1, Math.floor(Number(page) || 1)), pageCount(total, size));
}

// Whether the detail's embedded runs already hold a page.
export function pageCovered(embeddedCount, total, page, size) {
  const offset = (page - 1) * size;
  if (embeddedCount >= total) return offset < Math.max(total, 1);
  return offset + size <= embeddedCount;
}

// The runs shown on a page: from the embedded runs when they cover it,
// else the fetched page (null while it is not there yet).
export function pageRuns(detail, page, size, fetched) {
  const runs = Array.isArray(detail?.runs) ? detail.runs : [];
  const total = runsTotal(detail);
  if (pageCovered(runs.length, total, page, size)) return runs.slice((page - 1) * size, page * size);
  return fetched;
}

// "11–11 of 11"
export function rangeText(page, size, total) {
  if (total === 0) return '0 of 0';
  const from = (page - 1) * size + 1;
  const to = Math.min(total, page * size);
  return `${from}–${to} of ${total}`;
}

export const TRIGGER_SOURCES = {
  schedule: { label: 'Schedule', icon: 'clock' },
  webhook: { label: 'Webhook', icon: 'lightning-charge' },
  email: { label: 'Inbox', icon: 'envelope' },
  api: { label: 'API', icon: 'braces' },
};

export function triggerSource(source) {
  return TRIGGER_SOURCES[source] ?? { label: 'Manual', icon: 'play-fill' };
}

export const RUN_END_TOASTS = {
  succeeded: ['Runbook finished successfully.', 'success'],
  stopped: ['Runbook stopped.', 'success'],
};

export function runEndToast(status) {
  return RUN_END_TOASTS[status] ?? ['Runbook run failed.', status === 'failed' ? 'error' : 'success'];
}

// A schedule text with or without the paused suffix.
export function scheduleText(text, enabled) {
  const base = String(text ?? '').replace(/ · Paused$/, '');
  return enabled ? base : `${base} · Paused`;
}

// The step a running run is on, as shown: "step {i} of {n}".
export function progressCounts(run, steps) {
  const index = n(run?.current_step_index) + 1;
  const total = typeof run?.total_steps === 'number' && run.total_steps > 0
    ? run.total_steps
    : (Array.isArray(steps) && steps.length ? steps.length : '?');
  return { index, total };
}
