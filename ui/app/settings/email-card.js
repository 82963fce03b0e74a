// The "Notification E-mails" card: the addresses Corvane may send task
// e-mails to besides the account's own, each verified with a mailed code.
import { notificationEmailsRequest } from '../core/proxy.js';
import { escapeHtml } from '../core/text.js';
import { verifiedEmailsOf } from './rules.js';
import { settingsStore } from './store.js';
import { removalFlow, verificationFlow } from './verification.js';

function emailRow(e) {
  const label = e.label ? ` <span class="text-muted">(${escapeHtml(e.label)})</span>` : '';
  return `<div class="settings-row cv-verified-row">
      <span class="cv-verified-value"><i class="bi bi-check-circle-fill text-success"></i> ${escapeHtml(e.email)}${label}</span>
      <button class="btn-remove" type="button" data-id="${escapeHtml(String(e.id ?? ''))}" data-email="${escapeHtml(e.email)}" onclick="notifEmailRemove(this.dataset.id, this.dataset.email)">Remove</button>
    </div>`;
}

export function emailCardMarkup(emails) {
  return `
    ${emails.length ? emails.map(emailRow).join('') : '<div class="settings-row text-muted">No addresses verified yet.</div>'}
    <div class="settings-row cv-add-row">
      <input id="notif-email-add-input" class="settings-input" type="email" placeholder="you@example.com" autocomplete="email">
      <button class="btn-primary" type="button" onclick="notifEmailRequestCode()">Send code</button>
    </div>
    <div id="notif-email-verify-row" class="settings-row cv-add-row hidden">
      <input id="notif-email-code-input" class="settings-input" type="text" inputmode="numeric" maxlength="6" autocomplete="one-time-code" placeholder="123456">
      <button class="btn-primary" type="button" onclick="notifEmailVerifyCode()">Verify</button>
      <button class="btn-secondary" type="button" onclick="notifEmailCancelVerify()">Cancel</button>
    </div>`;
}

// Any failure, "not_enabled" included, hides the section.
export async function initNotificationEmailsCard() {
  const section = document.getElementById('notif-email-section');
  let json;
  try {
    json = await notificationEmailsRequest('GET', '/app/notification-emails');
  } catch {
    section?.classList.add('hidden');
    return;
  }
  settingsStore.set({ emails: verifiedEmailsOf(json) });
  const body = document.getElementById('notif-email-card-body');
  if (!section || !body) return;
  section.classList.remove('hidden');
  body.innerHTML = emailCardMarkup(settingsStore.get().emails);
}

const emailFlow = verificationFlow({
  pendingKey: 'pendingEmail',
  addInput: 'notif-email-add-input',
  codeInput: 'notif-email-code-input',
  verifyRow: 'notif-email-verify-row',
  requestCode: (email) => notificationEmailsRequest('POST', '/app/notification-emails/request-code', { email }),
  verifyCode: (email, code) => notificationEmailsRequest('POST', '/app/notification-emails/verify-code', { email, code }),
  reload: initNotificationEmailsCard,
  text: {
    empty: 'Enter an email address to verify.',
    sent: 'Verification code sent by email.',
    badCode: 'Enter the 6-digit code sent to that address.',
    verified: 'Email verified — Corvane can now send notifications there.',
    sendFailed: 'Could not send the code.',
    verifyFailed: 'Could not verify the code.',
  },
});

const serviceId = (id) => settingsStore.get().emails.find((e) => String(e.id) === String(id))?.id ?? id;

const notifEmailRemove = removalFlow({
  title: 'Remove address?',
  message: (address) => `Corvane will no longer be able to send notifications to ${address || 'this address'}. You can add it again later.`,
  remove: (id) => notificationEmailsRequest('POST', '/app/notification-emails/remove', { id: serviceId(id) }),
  removed: 'Address removed.',
  failed: 'Could not remove the address.',
  reload: initNotificationEmailsCard,
});

export const emailHandlers = {
  initNotificationEmailsCard,
  notifEmailRequestCode: emailFlow.requestCode,
  notifEmailVerifyCode: emailFlow.verifyCode,
  notifEmailCancelVerify: emailFlow.cancel,
  notifEmailRemove,
};
