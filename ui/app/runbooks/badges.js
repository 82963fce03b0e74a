// Trigger badges of a runbook (list and detail header), the schedule switch
// with its optimistic flip, and the inbox pop-over.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { runbooksRequest } from '../core/proxy.js';
import { runbookStore, encodeId } from './store.js';
import { scheduleText } from './rules.js';

export function scheduleSwitch(runbook) {
  const on = runbook.triggers?.schedule_enabled !== false;
  return `<span class="rbk-switch${on ? ' on' : ''}" role="switch" tabindex="0" aria-checked="${on}"
    aria-label="${on ? 'Disable schedule' : 'Enable schedule'}"
    title="${on ? 'Schedule on — click to pause' : 'Schedule paused — click to enable'}"
    data-rbk-schedule-switch="${esc(runbook.id)}"><span class="rbk-switch-knob"></span></span>`;
}

export function triggerBadges(runbook) {
  const t = runbook.triggers || {};
  const out = [];
  if (t.schedule) {
    const paused = t.schedule_configured && t.schedule_enabled === false;
    out.push(`<span class="rbk-chip${paused ? ' rbk-chip-dim' : ''}"><i class="bi bi-clock"></i>${esc(t.schedule || 'Scheduled')}</span>`);
    if (t.schedule_configured) out.push(scheduleSwitch(runbook));
  }
  if (t.webhook) out.push('<span class="rbk-chip" title="Webhook trigger enabled"><i class="bi bi-lightning-charge"></i>Webhook</span>');
  const addresses = Array.isArray(t.inbox_addresses) ? t.inbox_addresses : null;
  if (addresses && addresses.length) {
    const label = addresses.length === 1 ? addresses[0] : `${addresses.length} inboxes`;
    out.push(`<span class="rbk-chip rbk-chip-inbox" tabindex="0" role="button"
      title="View connected inbox${addresses.length > 1 ? 'es' : ''}" data-rbk-inbox-chip="${esc(runbook.id)}"><i class="bi bi-envelope"></i>${esc(label)}</span>`);
  } else if (!addresses && typeof t.inbox === 'number' && t.inbox > 0) {
    out.push(`<span class="rbk-chip" title="Runs on inbound email"><i class="bi bi-envelope"></i>${esc(t.inbox)} ${t.inbox === 1 ? 'inbox' : 'inboxes'}</span>`);
  }
  if (t.postback) out.push('<span class="rbk-chip" title="Completion postback set"><i class="bi bi-send"></i>Postback</span>');
  return out.join('');
}

function withSchedule(runbook, enabled) {
  if (!runbook) return runbook;
  const triggers = { ...(runbook.triggers || {}) };
  triggers.schedule_enabled = enabled;
  if (triggers.schedule) triggers.schedule = scheduleText(triggers.schedule, enabled);
  return { ...runbook, triggers };
}

// Sets the schedule flag of a runbook in the list and the open detail.
function applySchedule(id, enabled) {
  const s = runbookStore.get();
  const runbooks = s.runbooks.map((r) => (String(r.id) === String(id) ? withSchedule(r, enabled) : r));
  let current = s.current;
  if (current?.runbook && String(current.runbook.id) === String(id)) {
    current = { ...current, runbook: withSchedule(current.runbook, enabled) };
  }
  runbookStore.set({ runbooks, current });
}

// Flips the schedule at once, then asks the service; undone on failure.
export async function flipSchedule(id, rerender) {
  const s = runbookStore.get();
  const source = s.current?.runbook && String(s.current.runbook.id) === String(id)
    ? s.current.runbook
    : s.runbooks.find((r) => String(r.id) === String(id));
  if (!source) return;
  const was = source.triggers?.schedule_enabled !== false;
  applySchedule(id, !was);
  rerender();
  try {
    await runbooksRequest('PUT', `/app/runbooks/${encodeId(id)}/triggers`, { scheduleEnabled: !was });
    showToast(!was ? 'Schedule enabled' : 'Schedule paused', 'success');
  } catch (e) {
    applySchedule(id, was);
    rerender();
    const text = e?.message || '';
    showToast(text ? `Couldn’t update schedule: ${text}` : 'Couldn’t update schedule', 'error');
  }
}

// ---- the inbox pop-over ----

let popover = null; // {chip, el, hideTimer}

function addressesOf(id) {
  const s = runbookStore.get();
  const rb = s.current?.runbook && String(s.current.runbook.id) === String(id)
    ? s.current.runbook
    : s.runbooks.find((r) => String(r.id) === String(id));
  return Array.isArray(rb?.triggers?.inbox_addresses) ? rb.triggers.inbox_addresses : [];
}

export function closeInboxPopover() {
  if (!popover) return false;
  clearTimeout(popover.hideTimer);
  popover.el.remove();
  popover = null;
  return true;
}

export function openInboxPopover(chip) {
  closeInboxPopover();
  const addresses = addressesOf(chip.getAttribute('data-rbk-inbox-chip'));
  if (!addresses.length) return;
  const el = document.createElement('div');
  el.className = 'rbk-inbox-pop';
  el.setAttribute('role', 'dialog');
  el.innerHTML = `<div class="rbk-inbox-pop-title">${addresses.length === 1 ? 'Connected inbox' : `Connected inboxes (${addresses.length})`}</div>
    ${addresses.map((a) => `<div class="rbk-inbox-pop-row"><span class="rbk-mono">${esc(a)}</span>
      <button type="button" class="rbk-icon-btn" title="Copy address" data-rbk-copy-address="${esc(a)}"><i class="bi bi-clipboard"></i></button></div>`).join('')}
    <div class="rbk-inbox-pop-foot">An email to ${addresses.length === 1 ? 'this address' : 'any of these'} starts this runbook.</div>`;
  document.body.appendChild(el);
  const r = chip.getBoundingClientRect();
  const width = el.offsetWidth;
  const left = Math.min(Math.max(8, r.left), Math.max(8, window.innerWidth - 8 - width));
  el.style.left = `${left}px`;
  el.style.top = `${r.bottom + 6}px`;
  popover = { chip, el, hideTimer: null };
  el.addEventListener('mouseover', () => clearTimeout(popover?.hideTimer));
  el.addEventListener('mouseout', (e) => leaving(e));
}

function leaving(e) {
  if (!popover) return;
  const to = e.relatedTarget;
  if (to && (popover.chip.contains(to) || popover.el.contains(to))) return;
  clearTimeout(popover.hideTimer);
  popover.hideTimer = setTimeout(closeInboxPopover, 180);
}

export function onInboxChipOver(e) {
  const chip = e.target?.closest?.('[data-rbk-inbox-chip]');
  if (!chip) return;
  if (popover?.chip === chip) {
    clearTimeout(popover.hideTimer);
    return;
  }
  openInboxPopover(chip);
}

export function onInboxChipOut(e) {
  if (popover && e.target?.closest?.('[data-rbk-inbox-chip]') === popover.chip) leaving(e);
}

export function toggleInboxPopover(chip) {
  if (popover?.chip === chip) closeInboxPopover();
  else openInboxPopover(chip);
}

export const inboxPopoverOpen = () => Boolean(popover);
export const insideInboxPopover = (t) => Boolean(popover && (popover.el.contains(t) || popover.chip.contains(t)));
