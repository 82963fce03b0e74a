// The "Text Corvane (Phone)" card: verified numbers, adding one with a
// texted code, iMessage cards and group-chat settings.
import { phoneRequest } from '../core/proxy.js';
import { escapeHtml } from '../core/text.js';
import { showToast } from '../core/toast.js';
import {
  failureMessage, groupSettingsProblem, phoneNumbersOf, phoneSettingsOf, textingNumberOf, triggerPhraseOf,
} from './rules.js';
import { settingsStore } from './store.js';
import { removalFlow, verificationFlow } from './verification.js';

const el = (id) => document.getElementById(id);

function numberRow(n) {
  return `<div class="settings-row cv-verified-row">
      <span class="cv-verified-value"><i class="bi bi-check-circle-fill text-success"></i> ${escapeHtml(n.phone_e164)}</span>
      <button class="btn-remove" type="button" data-id="${escapeHtml(String(n.id ?? ''))}" data-number="${escapeHtml(n.phone_e164)}" onclick="phoneRemoveNumber(this.dataset.id, this.dataset.number)">Remove</button>
    </div>`;
}

export function phoneCardMarkup(data) {
  const numbers = phoneNumbersOf(data);
  const texting = textingNumberOf(data);
  const s = phoneSettingsOf(data);
  const setup = numbers.length
    ? `<button class="btn-secondary" type="button" onclick="openTextCorvaneSetup({source: 'settings'})">Re-setup →</button>`
    : `<button class="btn-primary" type="button" onclick="openTextCorvaneSetup({source: 'desktop-settings'})">Set up texting</button>`;
  return `
    <div class="settings-row"><span class="settings-label">Guided setup</span>${setup}</div>
    ${texting ? `<div class="settings-row"><span class="settings-label">Text Corvane at</span><span class="mono">${escapeHtml(texting)}</span></div>` : ''}
    ${numbers.length ? numbers.map(numberRow).join('') : '<div class="settings-row text-muted">No numbers verified yet.</div>'}
    <div class="settings-row cv-add-row">
      <input id="phone-add-input" class="settings-input" type="tel" placeholder="+1 555 123 4567" autocomplete="tel">
      <button class="btn-primary" type="button" onclick="phoneRequestCode()">Send code</button>
    </div>
    <div id="phone-verify-row" class="settings-row cv-add-row hidden">
      <input id="phone-code-input" class="settings-input" type="text" inputmode="numeric" maxlength="6" autocomplete="one-time-code" placeholder="123456">
      <button class="btn-primary" type="button" onclick="phoneVerifyCode()">Verify</button>
      <button class="btn-secondary" type="button" onclick="phoneCancelVerify()">Cancel</button>
    </div>
    <div class="settings-row">
      <label class="settings-label" for="phone-cards-enabled">Send rich iMessage cards</label>
      <input id="phone-cards-enabled" type="checkbox"${s.imessageCardsEnabled ? ' checked' : ''} onchange="phoneSaveCardsSetting(this.checked)">
    </div>
    <p class="settings-note">On iPhones with the Corvane app, reminders and nudges arrive as native cards. Turn off for plain text.</p>
    <div class="settings-row">
      <label class="settings-label" for="phone-groups-enabled">Allow Corvane in group chats</label>
      <input id="phone-groups-enabled" type="checkbox"${s.groupsEnabled ? ' checked' : ''} onchange="phoneToggleGroupsSub(this.checked)">
    </div>
    <div id="phone-groups-sub" class="cv-groups-sub${s.groupsEnabled ? '' : ' hidden'}">
      <div class="settings-row">
        <label class="settings-label" for="phone-groups-verified">Only respond to verified senders</label>
        <input id="phone-groups-verified" type="checkbox"${s.groupsVerifiedOnly ? ' checked' : ''}>
      </div>
      <div class="settings-row">
        <label class="settings-label" for="phone-groups-phrase">Trigger phrase</label>
        <input id="phone-groups-phrase" class="settings-input" type="text" maxlength="100" value="${escapeHtml(triggerPhraseOf(data))}">
      </div>
      <p class="settings-note">In a group, Corvane replies only when a message contains this phrase (case-insensitive); it's removed before Corvane reads it. The replying assistant is yours.</p>
    </div>
    <div class="settings-actions"><button class="btn-secondary" type="button" onclick="phoneSaveGroupSettings()">Save group settings</button></div>`;
}

// Any failure, "not_enabled" (no texting for this account) included, hides
// the section.
export async function loadPhoneCard() {
  const section = el('phone-section');
  let data;
  try {
    data = await phoneRequest('GET', '/app/phone/numbers');
  } catch {
    section?.classList.add('hidden');
    return;
  }
  settingsStore.set({ phoneData: data && typeof data === 'object' ? data : {} });
  const body = el('phone-card-body');
  if (!section || !body) return;
  section.classList.remove('hidden');
  body.innerHTML = phoneCardMarkup(settingsStore.get().phoneData);
}

const phoneFlow = verificationFlow({
  pendingKey: 'pendingPhone',
  addInput: 'phone-add-input',
  codeInput: 'phone-code-input',
  verifyRow: 'phone-verify-row',
  requestCode: (phone) => phoneRequest('POST', '/app/phone/request-code', { phone }),
  verifyCode: (phone, code) => phoneRequest('POST', '/app/phone/verify-code', { phone, code }),
  reload: loadPhoneCard,
  text: {
    empty: 'Enter a phone number to verify.',
    sent: 'Verification code sent by SMS.',
    badCode: 'Enter the 6-digit code sent to your phone.',
    verified: 'Number verified — you can now text Corvane.',
    sendFailed: 'Could not send the code.',
    verifyFailed: 'Could not verify the code.',
  },
});

// The id as the service gave it (the markup only carries its text).
const serviceId = (id) => phoneNumbersOf(settingsStore.get().phoneData).find((n) => String(n.id) === String(id))?.id ?? id;

const removeNumber = removalFlow({
  title: 'Remove phone number?',
  message: (number) => `Texts from ${number || 'this number'} will no longer reach Corvane. You can add it again later.`,
  remove: (id) => phoneRequest('POST', '/app/phone/remove', { id: serviceId(id) }),
  removed: 'Number removed.',
  failed: 'Could not remove the number.',
  reload: loadPhoneCard,
});

function withSettings(patch) {
  const data = settingsStore.get().phoneData || {};
  settingsStore.set({ phoneData: { ...data, settings: { ...(data.settings || {}), ...patch } } });
}

async function phoneSaveGroupSettings() {
  const groupsEnabled = Boolean(el('phone-groups-enabled')?.checked);
  const groupsVerifiedOnly = Boolean(el('phone-groups-verified')?.checked);
  const groupTriggerPhrase = String(el('phone-groups-phrase')?.value ?? '').trim();
  const problem = groupSettingsProblem(groupsEnabled, groupTriggerPhrase);
  if (problem) {
    showToast(problem, 'info');
    return;
  }
  let answer;
  try {
    answer = await phoneRequest('POST', '/app/phone/settings', { groupsEnabled, groupsVerifiedOnly, groupTriggerPhrase });
  } catch (e) {
    showToast(failureMessage(e, 'Could not save group settings.'), 'error');
    return;
  }
  if (answer?.settings && typeof answer.settings === 'object') {
    const data = settingsStore.get().phoneData || {};
    settingsStore.set({ phoneData: { ...data, settings: answer.settings } });
  }
  showToast('Group settings saved.', 'success');
}

async function phoneSaveCardsSetting(checked) {
  const enabled = Boolean(checked);
  try {
    await phoneRequest('POST', '/app/phone/imessage-cards', { enabled });
  } catch (e) {
    const box = el('phone-cards-enabled');
    if (box) box.checked = !enabled;
    showToast(failureMessage(e, 'Could not save iMessage cards setting.'), 'error');
    return;
  }
  withSettings({ imessageCardsEnabled: enabled });
  showToast(enabled ? 'iMessage cards on.' : 'iMessage cards off — plain text.', 'info');
}

function phoneToggleGroupsSub(checked) {
  el('phone-groups-sub')?.classList.toggle('hidden', !checked);
}

export const phoneHandlers = {
  phoneRequestCode: phoneFlow.requestCode,
  phoneVerifyCode: phoneFlow.verifyCode,
  phoneCancelVerify: phoneFlow.cancel,
  phoneRemoveNumber: removeNumber,
  phoneSaveGroupSettings,
  phoneSaveCardsSetting,
  phoneToggleGroupsSub,
};
