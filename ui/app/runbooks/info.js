// The info pop-overs of the runbook editor and the documentation links.
import { escapeHtml as esc } from '../core/text.js';
import { openExternalUrl } from '../core/external.js';

export const DOCS_PAGE = 'https://docs.brindlefox.com/runbooks.html';

export const INFO = {
  'must-complete': ['Must complete', 'Controls what happens to the rest of the runbook if this step fails. When ON, the run stops here — the steps after it won’t run. When OFF (the default), the failure is recorded but the run continues to the next step. A step "fails" when the agent hits an error it can’t get past.', '#must-complete'],
  schedule: ['Schedule', 'Run this runbook automatically on a recurring cadence — hourly, daily, or weekly at a time you choose, in your timezone. Perfect for routines like a Monday pipeline review. The next scheduled run is shown right here.', '#schedule-a-runbook'],
  webhook: ['Webhook', 'Let another system start a run by POSTing to a URL. Protect it with a secret you can regenerate, or leave it open. Include a JSON "data" object and it’s echoed back in the completion postback, so you can match a run to whatever triggered it.', '#webhook-trigger'],
  postback: ['Completion postback', 'When a run finishes — however it started — Corvane POSTs a summary to a URL you choose: the runbook, final status, the sequence of tasks and how each turned out, the count, and timestamps. A webhook’s "data" is echoed back.', '#completion-postback'],
  inbox: ['Agent inbox', 'Run this runbook the moment an email lands in one of your agent inboxes. The email — sender, recipient, subject, and body — is handed to the runbook’s tasks as input, so they can triage, route, or reply to it.', '#agent-inbox-trigger'],
};

export function infoButton(key, label) {
  return `<button type="button" class="rbk-icon-btn rbk-info-btn" aria-label="${esc(label || `About ${INFO[key][0]}`)}" data-rbk-info="${esc(key)}"><i class="bi bi-info-circle"></i></button>`;
}

export function docsButton(key) {
  return `<button type="button" class="rbk-link-btn" title="Open the documentation" data-rbk-docs="${esc(key)}">Docs</button>`;
}

let pop = null; // {el, button}

export function closeInfoPopover() {
  if (!pop?.button) return false;
  pop.el.classList.add('hidden');
  pop = { el: pop.el };
  return true;
}

export function toggleInfoPopover(button) {
  if (pop?.button === button) {
    closeInfoPopover();
    return;
  }
  const [title, text, anchor] = INFO[button.getAttribute('data-rbk-info')] || [];
  if (!title) return;
  let el = pop?.el;
  if (!el) {
    el = document.createElement('div');
    el.className = 'rbk-info-pop';
    el.setAttribute('role', 'dialog');
    document.body.appendChild(el);
  }
  el.innerHTML = `<div class="rbk-info-title">${esc(title)}</div><p>${esc(text)}</p><a href="${esc(DOCS_PAGE + anchor)}">Learn more</a>`;
  el.classList.remove('hidden');
  const r = button.getBoundingClientRect();
  el.style.top = `${r.bottom + 6}px`;
  el.style.left = `${Math.max(8, Math.min(r.left, window.innerWidth - 8 - el.offsetWidth))}px`;
  pop = { el, button };
}

export const insideInfoPopover = (t) => Boolean(pop?.button && (pop.el.contains(t) || pop.button.contains(t)));

export function openDocs(key) {
  const anchor = INFO[key]?.[2] ?? '';
  openExternalUrl(DOCS_PAGE + anchor);
}
