// The runbook proposal: a recurring job the assistant drafted; the user
// adjusts its name and instructions and creates it.
import { escapeHtml } from '../../core/text.js';
import { callHandler } from '../../core/registry.js';
import { runbooksRequest } from '../../core/proxy.js';
import { showToast } from '../../core/toast.js';
import { runbookCommitBody, runbookCommitted, scheduleText } from './text-rules.js';
import { failureText, messageAt, redrawCards, shownConversationId } from './card-state.js';

const EDITABLE = new Set(['name', 'taskPrompt']);

function committedMarkup(r) {
  let out = `<div class="qc-proposal-done"><i class="bi bi-check-circle"></i> <span>Runbook created${r.scheduled ? ' &amp; scheduled' : ''}</span></div>`;
  if (r.runbookCode) {
    out += `<button type="button" class="btn-secondary qc-proposal-open" data-runbook="${escapeHtml(r.runbookCode)}" onclick="quickChatOpenRunbook(this.dataset.runbook)">`
      + `<i class="bi bi-box-arrow-up-right"></i> Open runbook${r.runbookName ? ` ${escapeHtml(r.runbookName)}` : ''}</button>`;
  }
  return `<div class="qc-proposal qc-rbk-proposal is-committed">${out}</div>`;
}

export function runbookProposalMarkup(msg, i) {
  const r = msg.runbookProposal;
  const p = r?.proposal;
  if (!p || typeof p !== 'object') return '';
  if (r.committed) return committedMarkup(r);
  const schedule = scheduleText(p.schedule);
  let out = '<div class="qc-proposal qc-rbk-proposal"><div class="qc-proposal-head"><i class="bi bi-collection-play"></i> Runbook to create</div>'
    + `<label class="qc-proposal-label" for="qc-rbk-name-${i}">Name</label>`
    + `<input id="qc-rbk-name-${i}" class="qc-proposal-input" type="text" maxlength="200" value="${escapeHtml(p.name)}" oninput="quickChatRbkPropEdit(${i}, 'name', this.value)">`
    + `<label class="qc-proposal-label" for="qc-rbk-prompt-${i}">What it does each run</label>`
    + `<textarea id="qc-rbk-prompt-${i}" class="qc-proposal-input" rows="7" oninput="quickChatRbkPropEdit(${i}, 'taskPrompt', this.value)">${escapeHtml(p.taskPrompt)}</textarea>`;
  if (schedule) {
    out += `<div class="qc-proposal-schedule"><i class="bi bi-clock"></i> ${escapeHtml(schedule)}${p.delivery ? ` · ${escapeHtml(p.delivery)}` : ''}</div>`;
  }
  out += '<div class="qc-proposal-hint">You can fine-tune the schedule and task after it\'s created.</div>'
    + `<button type="button" class="btn-primary qc-proposal-create" onclick="quickChatRbkPropCreate(${i})"${r._committing ? ' disabled' : ''}>${r._committing ? 'Creating…' : 'Create runbook'}</button></div>`;
  return out;
}

// Typing goes straight into the proposal; the card is not redrawn.
export function quickChatRbkPropEdit(msgIndex, field, value) {
  const p = messageAt(msgIndex)?.runbookProposal?.proposal;
  if (p && EDITABLE.has(field)) p[field] = String(value ?? '');
}

export async function quickChatRbkPropCreate(msgIndex) {
  const r = messageAt(msgIndex)?.runbookProposal;
  if (!r?.proposal || r.committed || r._committing) return;
  const body = runbookCommitBody(r.proposal, shownConversationId());
  if (!body.name || !body.taskPrompt) {
    showToast('A name and instructions are required.', 'error');
    return;
  }
  r._committing = true;
  redrawCards();
  try {
    const answer = await runbooksRequest('POST', '/app/runbooks/wizard/commit', body);
    Object.assign(r, { _committing: false, committed: true }, runbookCommitted(answer, body.name));
  } catch (e) {
    r._committing = false;
    showToast(failureText(e) || 'Could not create the runbook.', 'error');
  }
  redrawCards();
}

export function quickChatOpenRunbook(code) {
  if (code) callHandler('runbooksOpenFromNav', String(code));
}
