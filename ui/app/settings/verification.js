// The add-verify-remove flow that the phone card and the notification e-mail
// card share: a code is requested for a value, the user types it in, the
// value is verified; a verified entry can be removed after a confirmation.
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { failureMessage, isSixDigitCode } from './rules.js';
import { settingsStore } from './store.js';

// spec: {
//   pendingKey: the settingsStore field holding the value a code went to,
//   addInput, codeInput, verifyRow: element ids,
//   requestCode(value), verifyCode(value, code): the service calls,
//   reload(): the card again,
//   text: {empty, sent, badCode, verified, sendFailed, verifyFailed},
// }
export function verificationFlow(spec) {
  const el = (id) => document.getElementById(id);

  async function requestCode() {
    const value = String(el(spec.addInput)?.value ?? '').trim();
    if (!value) {
      showToast(spec.text.empty, 'info');
      return;
    }
    try {
      await spec.requestCode(value);
    } catch (e) {
      showToast(failureMessage(e, spec.text.sendFailed), 'error');
      return;
    }
    settingsStore.set({ [spec.pendingKey]: value });
    el(spec.verifyRow)?.classList.remove('hidden');
    const code = el(spec.codeInput);
    if (code) {
      code.value = '';
      code.focus();
    }
    showToast(spec.text.sent, 'info');
  }

  // Always verifies the value the code was requested for, even when the add
  // field was edited since.
  async function verifyCode() {
    const code = String(el(spec.codeInput)?.value ?? '').trim();
    if (!isSixDigitCode(code)) {
      showToast(spec.text.badCode, 'info');
      return;
    }
    const value = settingsStore.get()[spec.pendingKey];
    if (!value) {
      showToast(spec.text.empty, 'info');
      return;
    }
    try {
      await spec.verifyCode(value, code);
    } catch (e) {
      showToast(failureMessage(e, spec.text.verifyFailed), 'error');
      return;
    }
    settingsStore.set({ [spec.pendingKey]: null });
    showToast(spec.text.verified, 'success');
    await spec.reload();
  }

  function cancel() {
    settingsStore.set({ [spec.pendingKey]: null });
    el(spec.verifyRow)?.classList.add('hidden');
  }

  return { requestCode, verifyCode, cancel };
}

// spec: {title, message(label), remove(id), removed, failed, reload()}
export function removalFlow(spec) {
  return function remove(id, label) {
    openGenericConfirm(spec.title, spec.message(label), async () => {
      try {
        await spec.remove(id);
      } catch (e) {
        showToast(failureMessage(e, spec.failed), 'error');
        return;
      }
      showToast(spec.removed, 'info');
      await spec.reload();
    });
  };
}
