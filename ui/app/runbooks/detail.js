// One runbook: its header, the live run progress, its steps and its run
// history with pages; Play and Stop; the two polls that keep it current.
// Every answer is checked against the runbook still shown, so a late answer
// for another runbook never lands on this one.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { writeSetting } from '../core/storage.js';
import { openGenericConfirm } from '../core/modal.js';
import { runbooksRequest } from '../core/proxy.js';
import { runbookStore, shownRunbookId, stopTimers, storedRunsPageSize, encodeId } from './store.js';
import {
  ACTIVE_POLL_MS, ACTIVE_POLL_RETRY_MS, IDLE_POLL_MS, IDLE_POLL_RETRY_MS, RUN_PAGE_SIZES,
  clampPage, pageCount, pageRuns, plural, progressCounts, rangeText, runEndToast, runsSignature, runsTotal,
} from './rules.js';
import { triggerBadges } from './badges.js';
import { projectChip, root, safeColor } from './list.js';
import { runRowMarkup, statusIcon, stepRecordMarkup } from './records.js';
import { callRunbookHook, hasRunbookHook } from './hooks.js';

const errorText = (e) => e?.message || String(e ?? '');
const isRunning = (s) => s.current?.runs?.[0]?.status === 'running' || s.activeRun?.run?.status === 'running';

// ---- markup ----

function headerMarkup(s) {
  const { runbook, steps, stats } = s.current;
  const running = isRunning(s);
  const total = Number(stats?.total) || 0;
  let statsChip = '';
  if (total !== 0) {
    const rate = stats.success_rate === null || stats.success_rate === undefined ? '' : `${esc(stats.success_rate)}% success `;
    statsChip = `<span class="rbk-chip">${rate}(${esc(plural(total, 'run'))})</span>`;
  }
  const color = safeColor(runbook.color);
  return `<div class="rbk-detail-title"><span class="rbk-dot"${color ? ` style="background:${esc(color)}"` : ''}></span><h2>${esc(runbook.name)}</h2></div>
    ${runbook.description ? `<p class="rbk-detail-desc">${esc(runbook.description)}</p>` : ''}
    <div class="rbk-meta"><span>${esc(plural(Array.isArray(steps) ? steps.length : 0, 'task'))}</span>${projectChip(runbook.project)}${statsChip}${triggerBadges(runbook)}</div>
    <div class="rbk-detail-actions">
      ${running
        ? '<button type="button" class="btn-danger" data-rbk-action="stop"><i class="bi bi-stop-fill"></i> Stop</button>'
        : '<button type="button" class="btn-primary" data-rbk-action="play"><i class="bi bi-play-fill"></i> Play</button>'}
      <button type="button" class="btn-secondary" data-rbk-action="triggers"><i class="bi bi-lightning"></i> Triggers</button>
      <button type="button" class="btn-secondary" data-rbk-action="edit"${running ? ' disabled' : ''}><i class="bi bi-pencil"></i> Edit</button>
      <button type="button" class="btn-secondary" data-rbk-action="delete"${running ? ' disabled' : ''}><i class="bi bi-trash"></i> Delete</button>
    </div>`;
}

function progressMarkup(s) {
  const active = s.activeRun;
  if (!active) return '';
  const { run } = active;
  const steps = Array.isArray(active.steps) ? active.steps : [];
  const running = run.status === 'running';
  const { index, total } = progressCounts(run, steps);
  return `<div class="rbk-progress rbk-progress-${esc(run.status)}">
    <div class="rbk-progress-line">${statusIcon(run.status)}<span>${running ? `Running… step ${esc(index)} of ${esc(total)}` : `Run ${esc(run.status)}`}</span>
      ${running ? '<button type="button" class="btn-danger btn-small" data-rbk-action="stop">Stop</button>' : ''}</div>
    <div class="rbk-records">${steps.length ? steps.map((st) => stepRecordMarkup(st, Boolean(s.expandedOutputs[st.id]))).join('') : '<p class="text-muted">Starting…</p>'}</div>
    ${!running && run.error ? `<div class="rbk-error">${esc(run.error)}</div>` : ''}
  </div>`;
}

// The steps list belongs to the editor; without it the steps are listed plainly.
function stepsMarkup(s) {
  if (hasRunbookHook('stepsMarkup')) return callRunbookHook('stepsMarkup', s.current);
  const steps = Array.isArray(s.current.steps) ? s.current.steps : [];
  if (!steps.length) return '<p class="text-muted">No tasks yet. Add tasks to build the sequence.</p>';
  return steps.map((st, i) => `<div class="rbk-step-row"><span class="rbk-step-pos">${i + 1}</span><span>${esc(st.title || st.task_id)}</span></div>`).join('');
}

function historyMarkup(s) {
  const total = runsTotal(s.current);
  if (total === 0 && !(s.current.runs || []).length) return '<p class="text-muted">No runs yet. Press Play to run this runbook.</p>';
  const size = s.runsPageSize;
  const page = clampPage(s.runsPage, total, size);
  const runs = pageRuns(s.current, page, size, s.runsFetched);
  let rows;
  if (!runs || s.runsLoading) rows = '<p class="text-muted">Loading…</p>';
  else {
    rows = runs.map((run) => {
      const open = String(s.expandedRunId) === String(run.id);
      const body = open ? `<div class="rbk-run-steps" data-rbk-run-steps="${esc(run.id)}">${s.expandedSteps ?? '<p class="text-muted">Loading…</p>'}</div>` : '';
      return `<div class="rbk-run${open ? ' open' : ''}">${runRowMarkup(run)}${body}</div>`;
    }).join('');
  }
  let pager = '';
  if (total > 10) {
    const pages = pageCount(total, size);
    pager = `<div class="rbk-pager">
      <select aria-label="Rows per page" data-rbk-page-size>${RUN_PAGE_SIZES.map((n) => `<option value="${n}"${n === size ? ' selected' : ''}>${n} / page</option>`).join('')}</select>
      <span class="rbk-range">${esc(rangeText(page, size, total))}</span>
      <button type="button" class="rbk-icon-btn" aria-label="Previous page" title="Previous page" data-rbk-page="${page - 1}"${page <= 1 ? ' disabled' : ''}><i class="bi bi-chevron-left"></i></button>
      <span>Page ${esc(page)} of ${esc(pages)}</span>
      <button type="button" class="rbk-icon-btn" aria-label="Next page" title="Next page" data-rbk-page="${page + 1}"${page >= pages ? ' disabled' : ''}><i class="bi bi-chevron-right"></i></button>
    </div>`;
  }
  return rows + pager;
}

function place(id, markup) {
  const el = document.getElementById(id);
  if (el) el.innerHTML = markup;
}

export function renderHeader() {
  const s = runbookStore.get();
  if (s.view === 'detail' && s.current) place('rbk-detail-header', headerMarkup(s));
}

export function renderProgress() {
  const s = runbookStore.get();
  if (s.view === 'detail' && s.current) place('rbk-progress-host', progressMarkup(s));
}

export function renderSteps() {
  const s = runbookStore.get();
  if (s.view !== 'detail' || !s.current) return;
  place('rbk-steps', stepsMarkup(s));
  callRunbookHook('stepsRendered', s.current);
}

export function renderHistory() {
  const s = runbookStore.get();
  if (s.view === 'detail' && s.current) place('rbk-history', historyMarkup(s));
}

export function renderDetail() {
  const host = root();
  const s = runbookStore.get();
  if (!host || s.view !== 'detail' || !s.current) return;
  host.innerHTML = `<div class="rbk-detail">
    <button type="button" class="rbk-back" data-rbk-action="back"><i class="bi bi-arrow-left"></i> All runbooks</button>
    <div id="rbk-detail-header" class="rbk-detail-header"></div>
    <div id="rbk-progress-host"></div>
    <section class="rbk-section"><div class="rbk-section-head"><h3>Steps</h3>
      <button type="button" class="btn-secondary btn-small" data-rbk-action="add-task"><i class="bi bi-plus-lg"></i> Add task</button></div>
      <div id="rbk-steps" class="rbk-steps"></div></section>
    <section class="rbk-section"><div class="rbk-section-head"><h3>Run history</h3></div><div id="rbk-history"></div></section>
  </div>`;
  renderHeader();
  renderProgress();
  renderSteps();
  renderHistory();
}

// ---- loading ----

async function fetchDetail(id) {
  return runbooksRequest('GET', `/app/runbooks/${encodeId(id)}`);
}

// Fetches the shown runs page when the detail's embedded runs do not hold it.
export async function ensureRunsPage() {
  const s = runbookStore.get();
  if (!s.current) return;
  const id = s.current.runbook.id;
  const total = runsTotal(s.current);
  const page = clampPage(s.runsPage, total, s.runsPageSize);
  if (pageRuns(s.current, page, s.runsPageSize, null)) return;
  if (s.runsFetched && s.runsFetchedKey === `${id}:${page}:${s.runsPageSize}`) return;
  const key = `${id}:${page}:${s.runsPageSize}`;
  runbookStore.set({ runsLoading: true, runsFetched: null, runsFetchedKey: key });
  renderHistory();
  let runs = [];
  try {
    const data = await runbooksRequest('GET', `/app/runbooks/${encodeId(id)}/runs?limit=${s.runsPageSize}&offset=${(page - 1) * s.runsPageSize}`);
    runs = Array.isArray(data?.runs) ? data.runs : [];
  } catch {
    runs = [];
  }
  const now = runbookStore.get();
  if (shownRunbookId() !== id || now.runsFetchedKey !== key) return; // another runbook or page by now
  runbookStore.set({ runsFetched: runs, runsLoading: false });
  renderHistory();
}

export async function openDetail(id) {
  stopTimers();
  runbookStore.set({ view: 'detail', current: null, activeRun: null, expandedRunId: null, expandedOutputs: {}, expandedSteps: null, openingId: id });
  const host = root();
  if (host) host.innerHTML = '<p class="text-muted">Loading…</p>';
  let detail;
  try {
    detail = await fetchDetail(id);
  } catch (e) {
    if (runbookStore.get().openingId !== id) return;
    if (host) host.innerHTML = `<p class="rbk-error">${esc(errorText(e))}</p>`;
    return;
  }
  const s = runbookStore.get();
  if (s.openingId !== id || s.view !== 'detail') return; // another runbook was opened meanwhile
  if (!detail?.runbook) {
    if (host) host.innerHTML = '<p class="rbk-error">This runbook could not be read.</p>';
    return;
  }
  runbookStore.set({
    current: detail, runsPage: 1, runsFetched: null, runsFetchedKey: null, runsLoading: false, runsPageSize: storedRunsPageSize(),
  });
  renderDetail();
  ensureRunsPage();
  callRunbookHook('refreshStepModels', detail);
  const newest = detail.runs?.[0];
  if (newest?.status === 'running') startActivePoll(newest.id);
  else startIdlePoll();
}

// ---- the two polls ----

export function startActivePoll(runId) {
  stopTimers();
  const s = runbookStore.get();
  const id = shownRunbookId();
  if (!id) return;
  const stepCount = Array.isArray(s.current.steps) ? s.current.steps.length : 0;
  runbookStore.set({ activeRun: { run: { id: runId, status: 'running', current_step_index: 0, total_steps: stepCount }, steps: [] } });
  renderProgress();
  renderHeader();
  pollRun(id, runId);
}

async function pollRun(id, runId) {
  let data;
  try {
    data = await runbooksRequest('GET', `/app/runbooks/${encodeId(id)}/runs/${encodeId(runId)}`);
  } catch {
    if (shownRunbookId() !== id) return;
    runbookStore.set({ pollTimer: setTimeout(() => pollRun(id, runId), ACTIVE_POLL_RETRY_MS) });
    return;
  }
  if (shownRunbookId() !== id) return;
  const run = data?.run ?? { id: runId, status: 'running' };
  runbookStore.set({ activeRun: { run, steps: Array.isArray(data?.steps) ? data.steps : [] } });
  renderProgress();
  renderHeader();
  if (run.status === 'running') {
    runbookStore.set({ pollTimer: setTimeout(() => pollRun(id, runId), ACTIVE_POLL_MS) });
    return;
  }
  runbookStore.set({ pollTimer: null });
  const [text, kind] = runEndToast(run.status);
  showToast(text, kind);
  try {
    const detail = await fetchDetail(id);
    if (shownRunbookId() !== id) return;
    runbookStore.set({ current: detail, runsPage: 1, runsFetched: null, runsFetchedKey: null });
    renderDetail();
    ensureRunsPage();
  } catch {
    /* the finished run stays shown; the idle poll catches up */
  }
  if (shownRunbookId() === id) startIdlePoll();
}

export function startIdlePoll() {
  const s = runbookStore.get();
  const id = shownRunbookId();
  if (!id) return;
  if (s.idleTimer) clearTimeout(s.idleTimer);
  runbookStore.set({ runsSig: runsSignature(s.current), idleTimer: setTimeout(() => idleTick(id), IDLE_POLL_MS) });
}

async function idleTick(id) {
  runbookStore.set({ idleTimer: null });
  let detail;
  try {
    detail = await fetchDetail(id);
  } catch {
    if (shownRunbookId() === id && !runbookStore.get().pollTimer) {
      runbookStore.set({ idleTimer: setTimeout(() => idleTick(id), IDLE_POLL_RETRY_MS) });
    }
    return;
  }
  const s = runbookStore.get();
  if (shownRunbookId() !== id || s.pollTimer || s.activeRun?.run?.status === 'running') return;
  const newest = detail?.runs?.[0];
  if (newest?.status === 'running') {
    runbookStore.set({ current: detail });
    renderDetail();
    startActivePoll(newest.id);
    return;
  }
  const sig = runsSignature(detail);
  if (sig !== s.runsSig) {
    runbookStore.set({ current: detail, runsFetched: null, runsFetchedKey: null, runsSig: sig });
    renderHeader();
    renderHistory();
    ensureRunsPage();
  }
  runbookStore.set({ idleTimer: setTimeout(() => idleTick(id), IDLE_POLL_MS) });
}

// ---- actions ----

export async function play() {
  const s = runbookStore.get();
  const id = shownRunbookId();
  if (!id) return;
  if (!Array.isArray(s.current.steps) || !s.current.steps.length) {
    showToast('Add at least one task before playing.', 'warn');
    return;
  }
  try {
    const data = await runbooksRequest('POST', `/app/runbooks/${encodeId(id)}/play`, {});
    if (shownRunbookId() === id && data?.runId) startActivePoll(data.runId);
  } catch (e) {
    if (e?.status === 409 && e.body?.runId) {
      if (shownRunbookId() === id) startActivePoll(e.body.runId);
      showToast('Already running — showing progress.', 'info');
      return;
    }
    showToast(errorText(e), 'error');
  }
}

export async function stop() {
  const id = shownRunbookId();
  if (!id) return;
  try {
    await runbooksRequest('POST', `/app/runbooks/${encodeId(id)}/stop`, {});
  } catch (e) {
    showToast(errorText(e), 'error');
  }
}

export function confirmDelete(reloadList) {
  const s = runbookStore.get();
  const runbook = s.current?.runbook;
  if (!runbook) return;
  openGenericConfirm('Delete runbook?',
    `Delete "${runbook.name}"? Its run history is removed. The tasks themselves are kept — they just stop being steps of this runbook.`,
    async () => {
      try {
        await runbooksRequest('DELETE', `/app/runbooks/${encodeId(runbook.id)}`);
        reloadList();
      } catch (e) {
        showToast(errorText(e), 'error');
      }
    });
}

export function goToPage(page) {
  const s = runbookStore.get();
  if (!s.current) return;
  runbookStore.set({ runsPage: clampPage(page, runsTotal(s.current), s.runsPageSize), runsFetched: null, runsFetchedKey: null });
  renderHistory();
  ensureRunsPage();
}

export function setPageSize(size) {
  const n = RUN_PAGE_SIZES.includes(Number(size)) ? Number(size) : 10;
  writeSetting('bf_runbook_runs_page_size', n);
  runbookStore.set({ runsPageSize: n });
  goToPage(1);
}

// Unfolds a run of the history (one at a time) with its step records.
export async function toggleRun(runId) {
  const s = runbookStore.get();
  const id = shownRunbookId();
  if (!id) return;
  if (String(s.expandedRunId) === String(runId)) {
    runbookStore.set({ expandedRunId: null, expandedSteps: null });
    renderHistory();
    return;
  }
  runbookStore.set({ expandedRunId: runId, expandedSteps: null });
  renderHistory();
  let markup;
  try {
    const data = await runbooksRequest('GET', `/app/runbooks/${encodeId(id)}/runs/${encodeId(runId)}`);
    const steps = Array.isArray(data?.steps) ? data.steps : [];
    const outputs = runbookStore.get().expandedOutputs;
    markup = steps.length ? steps.map((st) => stepRecordMarkup(st, Boolean(outputs[st.id]))).join('') : '<p class="text-muted">No step records.</p>';
    runbookStore.set({ expandedRunSteps: steps });
  } catch {
    markup = '<p class="rbk-error">Couldn\'t load this run.</p>';
  }
  const now = runbookStore.get();
  if (shownRunbookId() !== id || String(now.expandedRunId) !== String(runId)) return;
  runbookStore.set({ expandedSteps: markup });
  renderHistory();
}

// "View output" / "Hide output": kept per step record while the detail is open.
export function toggleOutput(recordId) {
  const s = runbookStore.get();
  const expandedOutputs = { ...s.expandedOutputs, [recordId]: !s.expandedOutputs[recordId] };
  runbookStore.set({ expandedOutputs });
  const steps = s.expandedRunSteps;
  if (s.expandedRunId && Array.isArray(steps) && steps.some((st) => String(st.id) === String(recordId))) {
    runbookStore.set({ expandedSteps: steps.map((st) => stepRecordMarkup(st, Boolean(expandedOutputs[st.id]))).join('') });
    renderHistory();
  }
  renderProgress();
}
