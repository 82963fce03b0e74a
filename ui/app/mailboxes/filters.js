// The e-mail filters of an inbox: a mode and an ordered list of rules
// (first match wins), reordered by dragging, with a tester.
import Sortable from 'sortablejs';
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { mailboxesRequest } from '../core/proxy.js';
import { closeOverlay, openOverlay } from './overlay.js';
import { encodeId, errorText } from './store.js';
import { FIELDS, FILTER_MODES, actionForMode, canReorder, fieldName, modeVerb, presets, verbOf, withoutRule } from './rules.js';
import { reloadQuietly } from './panel.js';

const ERROR_MS = 6000;
let st = null; // {id, address, mode, filters, sortable, busy, box, errorTimer}

function showError(text) {
  const msg = text || 'Something went wrong.';
  const line = st?.box?.querySelector('#mbx-f-err');
  if (!line) {
    showToast(msg, 'error');
    return;
  }
  line.textContent = msg;
  line.classList.remove('hidden');
  clearTimeout(st.errorTimer);
  st.errorTimer = setTimeout(() => line.classList.add('hidden'), ERROR_MS);
}

function clearError() {
  st?.box?.querySelector('#mbx-f-err')?.classList.add('hidden');
}

function ruleMarkup(rule, i) {
  const paused = rule.enabled === false;
  return `<div class="mbx-rule${paused ? ' paused' : ''}" data-mbx-rule="${esc(rule.id)}">
    <span class="mbx-drag" title="Drag to reorder"><i class="bi bi-grip-vertical"></i></span><span class="mbx-pos">${i + 1}</span>
    <span class="mbx-rule-text"><b>${esc(verbOf(rule.action))}</b> emails where the <b>${esc(fieldName(rule.field))}</b> includes <b>“${esc(rule.value)}”</b>${paused ? ' <span class="text-muted">(paused)</span>' : ''}</span>
    <button type="button" class="mbx-icon-btn" title="${paused ? 'Turn on' : 'Pause'}" data-mbx-rule-pause="${esc(rule.id)}"><i class="bi bi-${paused ? 'play' : 'pause'}"></i></button>
    <button type="button" class="mbx-icon-btn" title="Remove rule" data-mbx-rule-remove="${esc(rule.id)}"><i class="bi bi-x-lg"></i></button>
  </div>`;
}

function emptyText() {
  if (st.mode === 'only_matching') return 'No rules yet. Example: only keep emails that include <b>Request #</b> in the subject. Use a preset below or add a rule.';
  return 'No rules yet. Add one to ignore emails you don’t want — for example, anything from a noisy sender.';
}

function rulesMarkup() {
  if (st.mode === 'all') return '';
  const verb = modeVerb(st.mode);
  return `<div class="mbx-rules-head"><b>Rules</b> <span class="mbx-hint">Checked in order · first match wins</span></div>
    <div class="mbx-rules" id="mbx-f-rules">${st.filters.map(ruleMarkup).join('')}</div>
    ${st.filters.length ? '' : `<p class="mbx-hint">${emptyText()}</p>`}
    <div class="mbx-presets">${presets(st.mode).map((p, i) => `<button type="button" class="mbx-preset" data-mbx-preset="${i}">${esc(p.label)}</button>`).join('')}</div>
    <div class="mbx-add"><div class="mbx-qs-head">Add a rule</div><div class="mbx-add-row">
      <select id="mbx-f-add-action"><option value="${actionForMode(st.mode)}">${verb}</option></select>
      <span>emails where the</span>
      <select id="mbx-f-add-field">${FIELDS.map(([v, label]) => `<option value="${v}">${label}</option>`).join('')}</select>
      <span>includes</span>
      <input id="mbx-f-add-value" type="text" maxlength="500" placeholder="Request #">
      <button type="button" class="btn-primary btn-small" data-mbx-rule-add>Add rule</button></div></div>
    <details class="mbx-tester"><summary>Try a sample email</summary>
      <input id="mbx-t-from" type="text" placeholder="alex@example.com">
      <input id="mbx-t-subject" type="text" placeholder="Subject">
      <textarea id="mbx-t-text" rows="2" placeholder="Message (optional)"></textarea>
      <button type="button" class="btn-secondary btn-small" data-mbx-test>Would this be kept?</button>
      <div id="mbx-t-result" class="mbx-t-result"></div></details>`;
}

function render() {
  if (!st?.box?.isConnected) return;
  st.box.querySelector('#mbx-f-modes').innerHTML = FILTER_MODES.map(([value, title, text]) => `<label class="mbx-mode${value === st.mode ? ' on' : ''}">
      <input type="radio" name="mbx-f-mode" value="${value}"${value === st.mode ? ' checked' : ''}><span><b>${esc(title)}</b><span class="mbx-hint">${esc(text)}</span></span></label>`).join('');
  st.box.querySelector('#mbx-f-rules-section').innerHTML = rulesMarkup();
  wireSortable();
}

function wireSortable() {
  st.sortable?.destroy();
  st.sortable = null;
  const list = st.box.querySelector('#mbx-f-rules');
  if (!list || !canReorder(st.mode, st.filters)) return;
  st.sortable = Sortable.create(list, { handle: '.mbx-drag', animation: 150, ghostClass: 'mbx-f-sortable-ghost', onEnd: reorder });
}

async function reorder() {
  const mine = st;
  const order = [...mine.box.querySelectorAll('[data-mbx-rule]')].map((el) => el.getAttribute('data-mbx-rule'));
  if (order.join('\n') === mine.filters.map((f) => String(f.id)).join('\n')) return;
  clearError();
  try {
    const data = await mailboxesRequest('POST', `/app/mailboxes/${encodeId(mine.id)}/filters/reorder`, { order });
    if (st !== mine) return;
    if (Array.isArray(data?.filters)) mine.filters = data.filters;
    render();
    showToast('Order updated — top rules run first.', 'success');
    reloadQuietly();
  } catch (e) {
    if (st !== mine) return;
    render(); // back to the order held
    showError(errorText(e));
  }
}

// One change at a time: while one runs, the others are ignored.
async function exclusive(step) {
  if (!st || st.busy) return;
  const mine = st;
  mine.busy = true;
  clearError();
  try {
    await step(mine);
    if (st === mine) render();
    reloadQuietly();
  } catch (e) {
    if (st === mine) showError(errorText(e));
  } finally {
    mine.busy = false;
  }
}

const base = (m) => `/app/mailboxes/${encodeId(m.id)}/filters`;

function setMode(mode) {
  return exclusive(async (m) => {
    const data = await mailboxesRequest('PUT', `${base(m)}/settings`, { filterMode: mode });
    m.mode = data?.filter_mode || mode;
  });
}

function addRule() {
  const input = st?.box.querySelector('#mbx-f-add-value');
  const value = String(input?.value ?? '').trim();
  if (!value) {
    showError('Add a few words to look for.');
    input?.focus();
    return undefined;
  }
  const button = st.box.querySelector('[data-mbx-rule-add]');
  button.disabled = true;
  const field = st.box.querySelector('#mbx-f-add-field')?.value || 'subject_or_body';
  return exclusive(async (m) => {
    const data = await mailboxesRequest('POST', base(m), { action: actionForMode(m.mode), field, operator: 'contains', value });
    if (data?.filter) m.filters = [...m.filters, data.filter];
  }).finally(() => { button.disabled = false; });
}

function toggleRule(ruleId) {
  return exclusive(async (m) => {
    const rule = m.filters.find((f) => String(f.id) === String(ruleId));
    if (!rule) return;
    const data = await mailboxesRequest('PUT', `${base(m)}/${encodeId(ruleId)}`, { enabled: rule.enabled === false });
    if (data?.filter) m.filters = m.filters.map((f) => (String(f.id) === String(ruleId) ? data.filter : f));
  });
}

function removeRule(ruleId) {
  return exclusive(async (m) => {
    await mailboxesRequest('DELETE', `${base(m)}/${encodeId(ruleId)}`);
    m.filters = withoutRule(m.filters, ruleId);
  });
}

async function test() {
  const mine = st;
  const value = (id) => mine.box.querySelector(`#${id}`)?.value ?? '';
  clearError();
  try {
    const data = await mailboxesRequest('POST', `${base(mine)}/test`, { from: value('mbx-t-from'), subject: value('mbx-t-subject'), text: value('mbx-t-text') });
    const out = mine.box.querySelector('#mbx-t-result');
    if (!out) return;
    out.className = `mbx-t-result ${data?.kept ? 'kept' : 'ignored'}`;
    out.innerHTML = data?.kept ? `<i class="bi bi-check-lg"></i> ${esc(data?.summary || 'Kept')}` : `<i class="bi bi-dash-lg"></i> ${esc(data?.summary || 'Ignored')}`;
  } catch (e) {
    showError(errorText(e));
  }
}

function usePreset(i) {
  const p = presets(st.mode)[i];
  if (!p) return;
  st.box.querySelector('#mbx-f-add-field').value = p.field;
  const input = st.box.querySelector('#mbx-f-add-value');
  input.placeholder = p.placeholder;
  input.focus();
  input.scrollIntoView({ block: 'nearest' });
}

export function closeFilters() {
  return closeOverlay('mbx-filters-overlay');
}

export async function openFilters(id, address) {
  const box = openOverlay('mbx-filters-overlay', `<div class="mbx-dialog-head"><h3 class="mbx-title">Email filters</h3>
      <button type="button" class="mbx-icon-btn" title="Close" data-mbx-f-close><i class="bi bi-x-lg"></i></button></div>
    <div class="mbx-address">${esc(address)}</div>
    <p class="mbx-hint">Decide which emails this inbox keeps. Ignored emails aren’t saved and won’t start a runbook.</p>
    <div id="mbx-f-err" class="mbx-error hidden" role="alert"></div>
    <div class="mbx-label">How should emails be handled?</div><div id="mbx-f-modes" class="mbx-modes"></div>
    <div id="mbx-f-rules-section"></div>
    <div class="mbx-dialog-actions"><button type="button" class="btn-primary" data-mbx-f-close>Done</button></div>`, () => {
    st?.sortable?.destroy();
    clearTimeout(st?.errorTimer);
    st = null;
    reloadQuietly();
  });
  const mine = { id, address, mode: 'all', filters: [], sortable: null, busy: false, box, errorTimer: null };
  st = mine;
  box.addEventListener('click', (e) => {
    const t = e.target;
    let el;
    if (t.closest('[data-mbx-f-close]')) closeFilters();
    else if (t.closest('[data-mbx-rule-add]')) addRule();
    else if ((el = t.closest('[data-mbx-rule-pause]'))) toggleRule(el.getAttribute('data-mbx-rule-pause'));
    else if ((el = t.closest('[data-mbx-rule-remove]'))) removeRule(el.getAttribute('data-mbx-rule-remove'));
    else if ((el = t.closest('[data-mbx-preset]'))) usePreset(Number(el.getAttribute('data-mbx-preset')));
    else if (t.closest('[data-mbx-test]')) test();
  });
  box.addEventListener('change', (e) => {
    if (e.target.name === 'mbx-f-mode' && e.target.value !== st?.mode) setMode(e.target.value);
  });
  box.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && e.target.id === 'mbx-f-add-value') {
      e.preventDefault();
      addRule();
    }
  });
  render();
  try {
    const data = await mailboxesRequest('GET', `/app/mailboxes/${encodeId(id)}/filters`);
    if (st !== mine) return; // another inbox's dialog by now
    mine.mode = data?.filter_mode || 'all';
    mine.filters = Array.isArray(data?.filters) ? data.filters : [];
    if (data?.email_address) {
      mine.address = data.email_address;
      box.querySelector('.mbx-address').textContent = data.email_address;
    }
    render();
  } catch (e) {
    if (st === mine) showError(errorText(e) || 'Could not load filters.');
  }
}

export const filtersOpen = () => Boolean(st);
