// The guided set-up of texting: number, code, group chats, done. One wizard
// at a time, on top of any panel; it never closes on an error and cannot be
// dismissed while a request it waits on is pending.
import { phoneRequest } from '../core/proxy.js';
import { escapeHtml } from '../core/text.js';
import { failureMessage, isSixDigitCode, phoneSettingsOf, textingNumberOf, triggerPhraseOf, verifiedNumberOf } from './rules.js';
import { loadPhoneCard } from './phone-card.js';

export const FINISH_WAIT_MS = 12_000;
export const RESEND_WAIT_S = 30;
const STEPS = ['Number', 'Verify', 'Groups', 'Done'];

// textSetupState: the wizard's state while it is open.
let state = null;
let resendTimer = null;

const el = (id) => document.getElementById(id);
const overlay = () => el('cvn-tset-overlay');
const isOpen = () => Boolean(state && overlay());

export const textSetupState = () => state;

function setStatus(text, tone = 'muted') {
  const line = el('cvn-tset-status');
  if (!line) return;
  line.textContent = text || '';
  line.className = `cvn-tset-status text-${tone}`;
}

function renderMarks() {
  const marks = el('cvn-tset-steps');
  if (marks) {
    marks.innerHTML = STEPS.map((label, i) => {
      const cls = i < state.step ? ' complete' : i === state.step ? ' active' : '';
      return `<span class="cvn-tset-step${cls}">${escapeHtml(label)}</span>`;
    }).join('');
  }
  const bar = el('cvn-tset-bar');
  if (bar) bar.firstElementChild.style.width = `${((state.step + 1) / STEPS.length) * 100}%`;
}

const skipButton = '<button class="btn-secondary" type="button" data-tset-action="dismiss">Skip for now</button>';

function stepMarkup() {
  const s = state;
  if (s.step === 0) {
    return `<p>Add your phone number to chat with Corvane by text (iMessage or SMS). We'll send a code to make sure it's yours.</p>
      <input id="cvn-tset-phone" class="settings-input cvn-tset-input" type="tel" placeholder="+1 555 123 4567" autocomplete="tel" value="${escapeHtml(s.phone)}">
      <div id="cvn-tset-status" class="cvn-tset-status"></div>
      <div class="cvn-tset-actions">
        <button id="cvn-tset-send" class="btn-primary" type="button" data-tset-action="send">Send code</button>
        ${skipButton}
      </div>`;
  }
  if (s.step === 1) {
    return `<p>Enter the 6-digit code we texted to <b>${escapeHtml(s.phone)}</b>.</p>
      <input id="cvn-tset-code" class="settings-input cvn-tset-input" type="text" inputmode="numeric" maxlength="6" autocomplete="one-time-code" placeholder="123456">
      <div id="cvn-tset-status" class="cvn-tset-status"></div>
      <div class="cvn-tset-actions">
        <button id="cvn-tset-verify" class="btn-primary" type="button" data-tset-action="verify">Verify</button>
        <button class="btn-secondary" type="button" data-tset-action="back">Back</button>
      </div>
      <p class="cvn-tset-resend">Didn't get it? <button id="cvn-tset-resend" class="cvn-tset-link" type="button" data-tset-action="resend">Resend code</button></p>
      <div class="cvn-tset-actions">${skipButton}</div>`;
  }
  if (s.step === 2) {
    const g = phoneSettingsOf(s.data);
    return `<p>Want Corvane in your group chats too? This is optional — you can change it anytime.</p>
      <label class="cvn-tset-check"><input id="cvn-tset-groups" type="checkbox"${g.groupsEnabled ? ' checked' : ''}> Allow Corvane in group chats</label>
      <div id="cvn-tset-groups-sub" class="cvn-tset-sub${g.groupsEnabled ? '' : ' hidden'}">
        <label class="settings-label" for="cvn-tset-phrase">Trigger phrase</label>
        <input id="cvn-tset-phrase" class="settings-input cvn-tset-input" type="text" maxlength="100" placeholder="CorvaneBot" value="${escapeHtml(triggerPhraseOf(s.data))}">
        <p class="settings-note">In a group, Corvane only replies to a message that includes this phrase. The phrase is removed before Corvane reads it.</p>
        <label class="cvn-tset-check"><input id="cvn-tset-tools" type="checkbox"${g.groupToolsDefault ? ' checked' : ''}> Allow tools &amp; apps in group chats by default</label>
        <p class="settings-note">Off by default: in a group, Corvane can only chat, so members can't reach your connected apps or private data. You can override a single group from inside it with <b>/access on</b>.</p>
      </div>
      <div id="cvn-tset-status" class="cvn-tset-status"></div>
      <div class="cvn-tset-actions">
        <button id="cvn-tset-continue" class="btn-primary" type="button" data-tset-action="continue">Continue</button>
        <button class="btn-secondary" type="button" data-tset-action="finish">Skip</button>
      </div>`;
  }
  const texting = textingNumberOf(s.data);
  return `<div class="cvn-tset-done-icon"><i class="bi bi-check-circle-fill text-success"></i></div>
    <h3 class="cvn-tset-done-title">Your number's verified</h3>
    <p>I just texted you a hello, so you can reply and pick up the conversation there. Send <b>/new</b> anytime to start fresh — your texts show up in your chat history here too.</p>
    ${texting ? `<div class="cvn-tset-callout">Text Corvane at <b>${escapeHtml(texting)}</b></div>` : ''}
    <p class="settings-note">Manage your number and group settings anytime in <b>Settings → Text Corvane</b>.</p>
    <div class="cvn-tset-actions"><button class="btn-primary" type="button" data-tset-action="done">Done</button></div>`;
}

function goTo(step) {
  if (!isOpen()) return;
  stopResendCountdown();
  state.step = step;
  renderMarks();
  el('cvn-tset-body').innerHTML = stepMarkup();
  const focus = { 0: 'cvn-tset-phone', 1: 'cvn-tset-code', 2: null, 3: null }[step];
  if (focus) el(focus)?.focus();
}

function stopResendCountdown() {
  if (resendTimer !== null) clearInterval(resendTimer);
  resendTimer = null;
}

function close() {
  stopResendCountdown();
  if (state?.finishTimer) clearTimeout(state.finishTimer);
  document.removeEventListener('keydown', onKey, true);
  overlay()?.remove();
  const verifiedHere = Boolean(state?.verified);
  state = null;
  return verifiedHere;
}

function dismiss() {
  if (!state || state.busy) return;
  if (close()) loadPhoneCard();
}

// Runs a request with the wizard marked busy; false when it is not open any more.
async function busyWith(run) {
  state.busy = true;
  const mine = state;
  try {
    return await run();
  } finally {
    if (mine === state) state.busy = false;
  }
}

async function sendCode() {
  if (state.busy) return;
  const phone = String(el('cvn-tset-phone')?.value ?? '').trim();
  if (!phone) {
    setStatus('Enter a phone number.', 'danger');
    return;
  }
  const button = el('cvn-tset-send');
  const label = button?.innerHTML;
  setStatus('Sending…');
  if (button) {
    button.disabled = true;
    button.innerHTML = '<span class="cvn-tset-spinner"></span> Sending…';
  }
  const mine = state;
  try {
    await busyWith(() => phoneRequest('POST', '/app/phone/request-code', { phone }));
  } catch (e) {
    if (mine !== state) return;
    if (button) {
      button.disabled = false;
      button.innerHTML = label;
    }
    setStatus(failureMessage(e, 'Could not send the code.'), 'danger');
    return;
  }
  if (mine !== state) return;
  state.phone = phone;
  goTo(1);
}

async function verifyCode() {
  if (state.busy) return;
  const code = String(el('cvn-tset-code')?.value ?? '').trim();
  if (!isSixDigitCode(code)) {
    setStatus('Enter the 6-digit code.', 'danger');
    return;
  }
  setStatus('Verifying…');
  const mine = state;
  try {
    await busyWith(async () => {
      await phoneRequest('POST', '/app/phone/verify-code', { phone: mine.phone, code });
      mine.verified = mine.phone;
      try {
        mine.data = await phoneRequest('GET', '/app/phone/numbers');
      } catch {
        /* the earlier answer stays */
      }
    });
  } catch (e) {
    if (mine === state) setStatus(failureMessage(e, 'Could not verify the code.'), 'danger');
    return;
  }
  if (mine === state) goTo(2);
}

function startResendCountdown() {
  let left = RESEND_WAIT_S;
  const link = el('cvn-tset-resend');
  const show = () => {
    const current = el('cvn-tset-resend');
    if (!current || current !== link) {
      stopResendCountdown();
      return;
    }
    if (left <= 0) {
      stopResendCountdown();
      current.disabled = false;
      current.textContent = 'Resend code';
      return;
    }
    current.textContent = `Resend in ${left}s`;
    left -= 1;
  };
  stopResendCountdown();
  show();
  resendTimer = setInterval(show, 1000);
}

async function resendCode() {
  const link = el('cvn-tset-resend');
  if (state.busy || !link || link.disabled) return;
  link.disabled = true;
  link.textContent = 'Sending…';
  const mine = state;
  try {
    await phoneRequest('POST', '/app/phone/request-code', { phone: mine.phone });
  } catch (e) {
    if (mine !== state || el('cvn-tset-resend') !== link) return;
    setStatus(failureMessage(e, 'Could not resend the code.'), 'danger');
    link.disabled = false;
    link.textContent = 'Resend code';
    return;
  }
  if (mine !== state || el('cvn-tset-resend') !== link) return;
  setStatus('New code sent.', 'success');
  startResendCountdown();
}

async function continueGroups() {
  if (state.busy) return;
  if (!el('cvn-tset-groups')?.checked) {
    finish();
    return;
  }
  const phraseInput = el('cvn-tset-phrase');
  const groupTriggerPhrase = String(phraseInput?.value ?? '').trim();
  if (!groupTriggerPhrase) {
    setStatus('Enter a trigger phrase to allow group chats.', 'danger');
    phraseInput?.focus();
    return;
  }
  const tools = Boolean(el('cvn-tset-tools')?.checked);
  // The card's "only verified senders" choice is kept, not reset.
  const groupsVerifiedOnly = phoneSettingsOf(state.data).groupsVerifiedOnly;
  setStatus('Saving…');
  const mine = state;
  try {
    await busyWith(async () => {
      await phoneRequest('POST', '/app/phone/settings', { groupsEnabled: true, groupsVerifiedOnly, groupTriggerPhrase });
      await phoneRequest('POST', '/app/phone/group-tools-default', { enabled: tools });
    });
  } catch (e) {
    if (mine === state) setStatus(failureMessage(e, 'Could not save group settings.'), 'danger');
    return;
  }
  if (mine === state) finish();
}

// Texts a hello, then shows Done when the request settles or after 12 s,
// whichever is first, once, and only while this wizard is open.
function finish() {
  if (state.busy || state.finishing) return;
  const mine = state;
  mine.finishing = true;
  mine.busy = true;
  setStatus('Texting you a hello…');
  let done = false;
  const showDone = () => {
    if (done || mine !== state) return;
    done = true;
    clearTimeout(mine.finishTimer);
    mine.finishTimer = null;
    mine.busy = false;
    goTo(3);
  };
  mine.finishTimer = setTimeout(showDone, FINISH_WAIT_MS);
  phoneRequest('POST', '/app/phone/intro', { phone: mine.verified, source: mine.opts?.source || 'unknown' })
    .catch(() => {})
    .then(showDone);
}

function doneClicked() {
  close();
  loadPhoneCard();
}

const ACTIONS = {
  send: sendCode,
  verify: verifyCode,
  back: () => !state.busy && goTo(0),
  resend: resendCode,
  continue: continueGroups,
  finish,
  done: doneClicked,
  dismiss,
};

function onClick(e) {
  if (e.target === overlay()) {
    dismiss();
    return;
  }
  const button = e.target.closest?.('[data-tset-action]');
  if (!button || !state) return;
  ACTIONS[button.dataset.tsetAction]?.();
}

function onChange(e) {
  if (e.target?.id === 'cvn-tset-groups') el('cvn-tset-groups-sub')?.classList.toggle('hidden', !e.target.checked);
}

function onFieldKey(e) {
  if (e.key !== 'Enter') return;
  if (e.target?.id === 'cvn-tset-phone') {
    e.preventDefault();
    sendCode();
  } else if (e.target?.id === 'cvn-tset-code') {
    e.preventDefault();
    verifyCode();
  }
}

// Escape belongs to the wizard while it is open (capture phase), so it does
// not also close what lies beneath.
function onKey(e) {
  if (e.key !== 'Escape' || !state) return;
  e.preventDefault();
  e.stopPropagation();
  dismiss();
}

function frameMarkup() {
  return `<div class="rbk-modal cvn-tset-modal" role="dialog" aria-modal="true" aria-labelledby="cvn-tset-title">
      <div class="cvn-tset-head">
        <h2 id="cvn-tset-title" class="cvn-tset-title">Set up texting</h2>
        <button class="cvn-tset-close" type="button" aria-label="Close" data-tset-action="dismiss">✕</button>
      </div>
      <div id="cvn-tset-steps" class="cvn-tset-steps"></div>
      <div id="cvn-tset-bar" class="cvn-tset-bar"><div class="cvn-tset-bar-fill"></div></div>
      <div id="cvn-tset-body" class="cvn-tset-body"></div>
    </div>`;
}

export async function openTextCorvaneSetup(opts = {}) {
  if (state) close();
  overlay()?.remove();
  state = { step: 0, phone: '', verified: '', data: null, opts: opts || {}, busy: false, finishing: false, finishTimer: null };
  const root = document.createElement('div');
  root.id = 'cvn-tset-overlay';
  root.className = 'rbk-overlay cvn-tset-overlay';
  root.innerHTML = frameMarkup();
  root.addEventListener('click', onClick);
  root.addEventListener('change', onChange);
  root.addEventListener('keydown', onFieldKey);
  document.body.appendChild(root);
  document.addEventListener('keydown', onKey, true);
  goTo(0);

  if (state.opts.source !== 'settings') return;
  // Re-setup with a number already verified starts at the group step.
  const mine = state;
  try {
    const data = await phoneRequest('GET', '/app/phone/numbers');
    const number = verifiedNumberOf(data);
    if (mine !== state || state.step !== 0 || !number) return;
    state.data = data;
    state.phone = number;
    state.verified = number;
    goTo(2);
  } catch {
    /* stays on the number step */
  }
}
