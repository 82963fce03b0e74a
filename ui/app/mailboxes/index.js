// The E-mail inboxes panel: agent inboxes with their keys, filters,
// activity and the runbooks they start.
import { register } from '../core/registry.js';
import { escapeHtml as esc } from '../core/text.js';
import { switchPanel } from '../shell/panels.js';
import { mailboxStore, waiting, findInbox } from './store.js';
import { MAILBOX_DOMAIN } from './rules.js';
import {
  attachRunbook, confirmDelete, confirmRegenerate, copyKey, createInbox, loadPanel, toggleReveal,
} from './panel.js';
import { openQuickStart } from './quickstart.js';
import { closeFilters, openFilters } from './filters.js';
import { activityOpen, closeActivity, openActivity } from './activity.js';
import { closeOverlay } from './overlay.js';
import css from './mailboxes.css?inline';

export { mailboxStore };

function injectStyles() {
  if (document.getElementById('mbx-desktop-styles')) return;
  const style = document.createElement('style');
  style.id = 'mbx-desktop-styles';
  style.textContent = css;
  document.head.appendChild(style);
}

// A new inbox opens its quick start.
const createInboxThenQuickStart = (button) => createInbox(button).then((made) => made && openQuickStart(made));

function onClick(e) {
  const t = e.target;
  if (!t?.closest || !t.closest('#mailboxes-root')) return false;
  let el;
  const id = (attr) => el.getAttribute(attr);
  if ((el = t.closest('[data-mbx-create]'))) createInboxThenQuickStart(el);
  else if ((el = t.closest('[data-mbx-delete]'))) confirmDelete(id('data-mbx-delete'));
  else if ((el = t.closest('[data-mbx-reveal]'))) toggleReveal(id('data-mbx-reveal'));
  else if ((el = t.closest('[data-mbx-copy-key]'))) copyKey(el);
  else if ((el = t.closest('[data-mbx-regenerate]'))) confirmRegenerate(id('data-mbx-regenerate'));
  else if ((el = t.closest('[data-mbx-quickstart]'))) {
    const inbox = findInbox(id('data-mbx-quickstart'));
    if (inbox) openQuickStart({ id: inbox.id, address: inbox.email_address, apiKey: inbox.api_key });
  } else if ((el = t.closest('[data-mbx-filters]'))) {
    const inbox = findInbox(id('data-mbx-filters'));
    if (inbox) openFilters(inbox.id, inbox.email_address);
  } else if ((el = t.closest('[data-mbx-activity]'))) {
    const inbox = findInbox(id('data-mbx-activity'));
    if (inbox) openActivity(inbox.id, inbox.email_address);
  } else return false;
  return true;
}

function onChange(e) {
  const select = e.target?.closest?.('[data-mbx-attach]');
  if (select && select.closest('#mailboxes-root')) attachRunbook(select.getAttribute('data-mbx-attach'), select.value, select);
}

function onKey(e) {
  if (e.key === 'Enter' && e.target?.id === 'mbx-new-local') {
    e.preventDefault();
    const button = document.querySelector('#mailboxes-root [data-mbx-create]');
    if (button) createInboxThenQuickStart(button);
  }
}

let wired = false;
function boot() {
  injectStyles();
  if (!wired) {
    wired = true;
    document.addEventListener('change', onChange);
    document.addEventListener('keydown', onKey);
  }
  return loadPanel();
}

function renderPanel() {
  return `<h1 class="panel-title">Email Inboxes</h1>
    <p class="panel-subtitle">Give your agent an email address on <b>${esc(MAILBOX_DOMAIN)}</b>. Any email sent there is stored in the inbox and your agent can read it with the API key.</p>
    <div id="mailboxes-root" class="mbx-root"><p class="text-muted">Loading inboxes…</p></div>`;
}

register({
  name: 'mailboxes',
  handlers: {
    // The runbook triggers dialog: a new inbox that is attached to this runbook.
    mailboxesCreateForRunbook: ({ id, name }) => {
      waiting.runbook = { runbookId: id, name };
      return switchPanel('mailboxes');
    },
  },
  panels: { mailboxes: { render: renderPanel, load: boot } },
  clicks: [onClick],
  keys: [{
    order: 16,
    handle(e, ctx) {
      if (ctx.mod || e.key !== 'Escape') return false;
      if (activityOpen()) return closeActivity();
      if (closeFilters()) return true;
      return closeOverlay('mbx-overlay');
    },
  }],
  hooks: { signedOut: () => mailboxStore.reset() },
});
