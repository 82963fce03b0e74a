// The activity log of an inbox, 25 events at a time. Everything in it came
// by e-mail or from agents, so all of it is shown as text.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { mailboxesRequest } from '../core/proxy.js';
import { shortRelativeTime } from '../runbooks/index.js';
import { closeOverlay, openOverlay } from './overlay.js';
import { encodeId, errorText } from './store.js';
import { LOGS_PAGE, eventLines, logsTotal } from './rules.js';

let st = null; // {id, address, events, total, offset, busy, box, errorTimer}

function rowMarkup(event) {
  const { kind, first, subject, note } = eventLines(event);
  const icon = kind.icon ? `<i class="bi bi-${kind.icon}"></i>` : '<span class="mbx-ev-dot"></span>';
  const when = event?.created_at ? `<span class="mbx-ev-time" title="${esc(new Date(event.created_at).toLocaleString())}">${esc(shortRelativeTime(event.created_at))}</span>` : '';
  return `<div class="mbx-ev mbx-tone-${kind.tone}"><span class="mbx-ev-icon">${icon}</span>
    <div class="mbx-ev-body"><div class="mbx-ev-line"><span class="mbx-ev-first">${esc(first)}</span>${when}</div>
      <div class="mbx-ev-meta"><span class="mbx-ev-label">${esc(kind.label)}</span>${subject ? ` <span class="mbx-ev-subject">${esc(subject)}</span>` : ''}</div>
      ${note ? `<div class="${note.error ? 'mbx-error' : 'mbx-hint'}">${esc(note.text)}</div>` : ''}</div></div>`;
}

function render() {
  if (!st?.box?.isConnected) return;
  st.box.querySelector('#mbx-l-list').innerHTML = st.events.map(rowMarkup).join('');
  st.box.querySelector('#mbx-l-empty').classList.toggle('hidden', st.busy || st.events.length > 0);
  const more = st.box.querySelector('[data-mbx-l-more]');
  more.classList.toggle('hidden', !(st.events.length < st.total));
  more.disabled = st.busy;
  more.textContent = st.busy ? 'Loading…' : 'Load more';
}

async function load() {
  if (!st || st.busy) return;
  const mine = st;
  mine.busy = true;
  render();
  try {
    const data = await mailboxesRequest('GET', `/app/mailboxes/${encodeId(mine.id)}/logs?limit=${LOGS_PAGE}&offset=${mine.offset}`);
    if (st !== mine) return; // closed meanwhile
    const events = Array.isArray(data?.events) ? data.events : [];
    mine.events = mine.offset === 0 ? events : [...mine.events, ...events];
    mine.offset = mine.events.length;
    mine.total = logsTotal(data, mine.events.length);
    if (data?.email_address) mine.box.querySelector('.mbx-address').textContent = data.email_address;
  } catch (e) {
    if (st !== mine) return;
    const line = mine.box.querySelector('#mbx-l-err');
    line.textContent = errorText(e) || 'Could not load activity.';
    line.classList.remove('hidden');
    clearTimeout(mine.errorTimer);
    mine.errorTimer = setTimeout(() => line.classList.add('hidden'), 6000);
  } finally {
    mine.busy = false;
  }
  render();
}

export function closeActivity() {
  return closeOverlay('mbx-logs-overlay');
}

export function openActivity(id, address) {
  const box = openOverlay('mbx-logs-overlay', `<div class="mbx-dialog-head"><h3 class="mbx-title">Inbox activity</h3>
      <button type="button" class="mbx-icon-btn" title="Close" data-mbx-l-close><i class="bi bi-x-lg"></i></button></div>
    <div class="mbx-address">${esc(address)}</div>
    <p class="mbx-hint">Recent activity for this inbox — emails received, ones ignored by your filters, runbooks that ran, and any errors.</p>
    <div id="mbx-l-err" class="mbx-error hidden" role="alert"></div>
    <div id="mbx-l-list" class="mbx-events"></div>
    <p id="mbx-l-empty" class="mbx-hint hidden">No activity yet. Once email arrives at this inbox, you’ll see it here.</p>
    <div class="mbx-dialog-actions"><button type="button" class="btn-secondary hidden" data-mbx-l-more>Load more</button>
      <button type="button" class="btn-primary" data-mbx-l-close>Done</button></div>`, () => {
    clearTimeout(st?.errorTimer);
    st = null;
  });
  st = { id, address, events: [], total: 0, offset: 0, busy: false, box, errorTimer: null };
  box.addEventListener('click', (e) => {
    if (e.target.closest('[data-mbx-l-close]')) closeActivity();
    else if (e.target.closest('[data-mbx-l-more]')) load();
  });
  load().catch((e) => showToast(errorText(e), 'error'));
}

export const activityOpen = () => Boolean(st);
