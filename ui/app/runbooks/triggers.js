// The triggers dialog of a runbook: schedule, webhook with its secret,
// completion postback, and the agent inboxes that start it.
import { escapeHtml as esc } from '../core/text.js';
import { showToast } from '../core/toast.js';
import { mailboxesRequest, runbooksRequest } from '../core/proxy.js';
import { switchPanel } from '../shell/panels.js';
import { closeRunbookDialog, openRunbookDialog } from './dialog.js';
import { encodeId, shownRunbookId } from './store.js';
import { docsButton, infoButton } from './info.js';
import {
  DAYS, SCHEDULE_KINDS, formFromTriggers, hourOptions, inboxChoices, minuteOptions, timezoneOptions, toggleDay, triggersBody,
} from './triggers-form.js';
import { callHandler } from '../core/registry.js';

const errorText = (e) => e?.message || String(e ?? '');
let form = null; // the dialog's state while it is open
let runbook = null; // {id, name}

const options = (list, current) => list.map(({ value, label }) => `<option value="${esc(value)}"${String(value) === String(current) ? ' selected' : ''}>${esc(label)}</option>`).join('');

function ownZone() {
  try {
    return Intl.DateTimeFormat().resolvedOptions().timeZone;
  } catch {
    return '';
  }
}

function preview() {
  if (!form.summary) return '';
  const next = form.nextRunAt ? ` · next: ${new Date(form.nextRunAt).toLocaleString()}` : '';
  return `${form.summary}${next}`;
}

function scheduleBody() {
  const weekly = form.scheduleKind === 'weekly';
  const hourly = form.scheduleKind === 'hourly';
  return `<div class="rbk-field"><label for="rbk-sch-kind">How often</label>
      <select id="rbk-sch-kind">${options(SCHEDULE_KINDS.map(([value, label]) => ({ value, label })), form.scheduleKind)}</select></div>
    <div class="rbk-field${weekly ? '' : ' hidden'}" id="rbk-sch-days-row"><label>On days</label><div class="rbk-days">
      ${DAYS.map(([letter, name], i) => `<button type="button" class="rbk-day${form.daysOfWeek.includes(i) ? ' on' : ''}" title="${name}" data-rbk-day="${i}">${letter}</button>`).join('')}</div></div>
    <div class="rbk-field"><label>At</label><div class="rbk-at">
      <select id="rbk-sch-hour"${hourly ? ' class="hidden"' : ''}>${options(hourOptions(), form.atHour)}</select>
      <select id="rbk-sch-min">${options(minuteOptions(form.atMinute), form.atMinute)}</select>
      <select id="rbk-sch-tz">${options(timezoneOptions(ownZone(), form.timezone).map((z) => ({ value: z, label: z })), form.timezone)}</select></div></div>
    <p class="rbk-hint" id="rbk-sch-preview">${esc(preview())}</p>`;
}

function webhookBody() {
  const secret = form.webhookAuth === 'secret';
  return `<div class="rbk-field"><label for="rbk-wh-url">POST to this URL to run the runbook</label>
      <div class="rbk-copy-row"><input id="rbk-wh-url" type="text" readonly value="${esc(form.webhookUrl)}"><button type="button" class="btn-secondary btn-small" data-rbk-copy="rbk-wh-url">Copy</button></div></div>
    <div class="rbk-field"><label>Authentication</label>
      <label class="rbk-radio"><input type="radio" name="rbk-wh-auth" value="secret"${secret ? ' checked' : ''}> Require a secret</label>
      <label class="rbk-radio"><input type="radio" name="rbk-wh-auth" value="none"${secret ? '' : ' checked'}> No authentication <span class="text-muted">(anyone with the URL can run it)</span></label></div>
    <div class="rbk-field${secret ? '' : ' hidden'}" id="rbk-wh-secret-row"><label for="rbk-wh-secret">Secret</label>
      <div class="rbk-copy-row"><input id="rbk-wh-secret" type="text" readonly value="${esc(form.webhookSecret)}">
        <button type="button" class="btn-secondary btn-small" data-rbk-copy="rbk-wh-secret">Copy</button>
        <button type="button" class="btn-secondary btn-small" data-rbk-regenerate>Regenerate</button></div>
      <p class="rbk-hint">Send it as an <code>Authorization</code> header with <code>Bearer </code> and the secret, an <code>X-Runbook-Secret</code> header, or the query parameter <code>secret</code>.</p></div>`;
}

function dialogMarkup() {
  return `<h3 class="rbk-dialog-title">Triggers</h3>
    <p class="rbk-hint">Run this runbook automatically — on a schedule, or from another system via a webhook.</p>
    <section class="rbk-trigger">
      <div class="rbk-trigger-head"><label><input type="checkbox" id="rbk-sch-enabled"${form.scheduleEnabled ? ' checked' : ''}> Schedule</label>${infoButton('schedule')}${docsButton('schedule')}</div>
      <div id="rbk-sch-body"${form.scheduleEnabled ? '' : ' class="hidden"'}>${scheduleBody()}</div>
    </section>
    <section class="rbk-trigger">
      <div class="rbk-trigger-head"><label><input type="checkbox" id="rbk-wh-enabled"${form.webhookEnabled ? ' checked' : ''}> Webhook</label>${infoButton('webhook')}${docsButton('webhook')}</div>
      <div id="rbk-wh-body"${form.webhookEnabled ? '' : ' class="hidden"'}>${webhookBody()}</div>
    </section>
    <section class="rbk-trigger">
      <div class="rbk-trigger-head"><span>Completion postback <span class="text-muted">optional</span></span>${infoButton('postback')}${docsButton('postback')}</div>
      <input id="rbk-pb-url" type="url" placeholder="https://your-system.example.com/runbook-finished" value="${esc(form.postbackUrl)}">
      <p class="rbk-hint">When a run finishes, we POST a summary here (task sequence, count, status, timestamps). A webhook's <code>data</code> is echoed back.</p>
    </section>
    <section class="rbk-trigger">
      <div class="rbk-trigger-head"><span>Agent inbox <span class="text-muted">optional</span></span>${infoButton('inbox')}${docsButton('inbox')}</div>
      <p class="rbk-hint">Run this runbook when an email lands in an inbox. The email (sender, recipient, subject, body) is handed to the runbook's tasks.</p>
      <div id="rbk-inbox-area"><p class="text-muted">Loading inboxes…</p></div>
    </section>
    <div class="rbk-dialog-actions"><button type="button" class="btn-secondary" data-rbk-dialog-cancel>Cancel</button>
      <button type="button" class="btn-primary" data-rbk-triggers-save>Save</button></div>`;
}

// Reads the inputs back into the form state (the hidden hour included).
function readInputs(box) {
  const value = (id) => box.querySelector(`#${id}`)?.value;
  form.scheduleEnabled = Boolean(box.querySelector('#rbk-sch-enabled')?.checked);
  form.scheduleKind = value('rbk-sch-kind') || form.scheduleKind;
  form.atHour = Number(value('rbk-sch-hour') ?? form.atHour);
  form.atMinute = Number(value('rbk-sch-min') ?? form.atMinute);
  form.timezone = value('rbk-sch-tz') || form.timezone;
  form.webhookEnabled = Boolean(box.querySelector('#rbk-wh-enabled')?.checked);
  form.webhookAuth = box.querySelector('input[name="rbk-wh-auth"]:checked')?.value || 'secret';
  form.postbackUrl = value('rbk-pb-url') ?? form.postbackUrl;
}

async function loadInboxArea(box) {
  const area = box.querySelector('#rbk-inbox-area');
  if (!area) return;
  area.innerHTML = '<p class="text-muted">Loading inboxes…</p>';
  let list;
  try {
    const data = await mailboxesRequest('GET', '/app/mailboxes');
    list = Array.isArray(data) ? data : (Array.isArray(data?.mailboxes) ? data.mailboxes : []);
  } catch {
    area.innerHTML = '<p class="rbk-error">Couldn\'t load inboxes.</p>';
    return;
  }
  if (!box.isConnected) return;
  const { attached, others, none } = inboxChoices(list, runbook.id);
  if (none) {
    area.innerHTML = `<p class="text-muted">No inboxes yet. Create one to trigger this runbook by email.</p>
      <button type="button" class="btn-secondary btn-small" data-rbk-new-inbox>Create a new inbox</button>`;
    return;
  }
  area.innerHTML = `${attached.length
    ? `<div class="rbk-inbox-chips">${attached.map((m) => `<span class="rbk-chip" title="${esc(m.email_address)}">${esc(m.email_address)}
        <button type="button" class="rbk-chip-x" title="Detach" data-rbk-detach="${esc(m.id)}">×</button></span>`).join('')}</div>`
    : '<p class="text-muted">No inbox fires this runbook yet — attach one below.</p>'}
    ${others.length ? `<select data-rbk-attach><option value="">+ Attach an inbox…</option>${others.map((o) => `<option value="${esc(o.id)}">${esc(o.label)}</option>`).join('')}</select>` : ''}
    <button type="button" class="btn-secondary btn-small" data-rbk-new-inbox>Create a new inbox</button>`;
}

async function attachInbox(box, mailboxId, attach) {
  try {
    await mailboxesRequest('PUT', `/app/mailboxes/${encodeId(mailboxId)}`, { runbookId: attach ? runbook.id : null });
    showToast(attach ? 'Inbox attached.' : 'Inbox detached.', 'success');
  } catch (e) {
    showToast(errorText(e), 'error');
  }
  loadInboxArea(box);
}

async function copyField(box, id) {
  const input = box.querySelector(`#${id}`);
  if (!input) return;
  try {
    await navigator.clipboard.writeText(input.value);
    showToast('Copied.', 'success');
  } catch {
    input.select();
  }
}

async function regenerate(box, button) {
  button.disabled = true;
  try {
    const data = await runbooksRequest('POST', `/app/runbooks/${encodeId(runbook.id)}/triggers/regenerate-secret`, {});
    const secret = data?.triggers?.webhook?.secret;
    if (typeof secret === 'string') {
      form.webhookSecret = secret;
      const field = box.querySelector('#rbk-wh-secret');
      if (field) field.value = secret;
    }
    showToast('New secret generated.', 'success');
  } catch (e) {
    showToast(errorText(e), 'error');
  } finally {
    button.disabled = false;
  }
}

async function save(box, button, onSaved) {
  readInputs(box);
  button.disabled = true;
  try {
    await runbooksRequest('PUT', `/app/runbooks/${encodeId(runbook.id)}/triggers`, triggersBody(form));
    closeRunbookDialog();
    showToast('Triggers saved.', 'success');
    onSaved(runbook.id);
  } catch (e) {
    button.disabled = false;
    showToast(errorText(e), 'error');
  }
}

function wire(box, onSaved) {
  box.addEventListener('change', (e) => {
    const t = e.target;
    if (t.id === 'rbk-sch-enabled') box.querySelector('#rbk-sch-body').classList.toggle('hidden', !t.checked);
    else if (t.id === 'rbk-wh-enabled') box.querySelector('#rbk-wh-body').classList.toggle('hidden', !t.checked);
    else if (t.id === 'rbk-sch-kind') {
      box.querySelector('#rbk-sch-days-row').classList.toggle('hidden', t.value !== 'weekly');
      box.querySelector('#rbk-sch-hour').classList.toggle('hidden', t.value === 'hourly');
    } else if (t.name === 'rbk-wh-auth') box.querySelector('#rbk-wh-secret-row').classList.toggle('hidden', t.value !== 'secret');
    else if (t.matches('[data-rbk-attach]') && t.value) attachInbox(box, t.value, true);
  });
  box.addEventListener('click', (e) => {
    const t = e.target;
    let el;
    if ((el = t.closest('[data-rbk-day]'))) {
      const day = Number(el.getAttribute('data-rbk-day'));
      form.daysOfWeek = toggleDay(form.daysOfWeek, day);
      el.classList.toggle('on', form.daysOfWeek.includes(day));
    } else if ((el = t.closest('[data-rbk-copy]'))) copyField(box, el.getAttribute('data-rbk-copy'));
    else if ((el = t.closest('[data-rbk-regenerate]'))) regenerate(box, el);
    else if ((el = t.closest('[data-rbk-detach]'))) attachInbox(box, el.getAttribute('data-rbk-detach'), false);
    else if (t.closest('[data-rbk-new-inbox]')) {
      closeRunbookDialog();
      // The inboxes panel creates the inbox and attaches it to this runbook.
      if (callHandler('mailboxesCreateForRunbook', { id: runbook.id, name: runbook.name }) === undefined) switchPanel('mailboxes');
    } else if (t.closest('[data-rbk-dialog-cancel]')) closeRunbookDialog();
    else if ((el = t.closest('[data-rbk-triggers-save]'))) save(box, el, onSaved);
  });
}

export async function openTriggersDialog(detail, onSaved) {
  if (!detail?.runbook) return;
  runbook = { id: detail.runbook.id, name: detail.runbook.name };
  const box = openRunbookDialog('<h3 class="rbk-dialog-title">Triggers</h3><p class="text-muted">Loading…</p>');
  let triggers;
  try {
    const data = await runbooksRequest('GET', `/app/runbooks/${encodeId(runbook.id)}/triggers`);
    triggers = data?.triggers;
  } catch (e) {
    showToast(errorText(e), 'error');
    closeRunbookDialog();
    return;
  }
  if (!box.isConnected || shownRunbookId() !== runbook.id) return;
  form = formFromTriggers(triggers);
  box.innerHTML = dialogMarkup();
  wire(box, onSaved);
  loadInboxArea(box);
}
