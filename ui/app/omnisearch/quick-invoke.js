// Quick invoke: one line of text sent to the user's agent as a quick task,
// from the system-wide shortcut or Ctrl/Cmd+Shift+C in the window.
//
// The text stays in the box until the submit has succeeded: a failure puts
// the overlay back with the text and says why, so nothing typed is lost.
import { showToast } from '../core/toast.js';
import { errorText } from '../bridge.js';

const FOCUS_DELAY_MS = 60;

const overlay = () => document.getElementById('quick-invoke-overlay');
const input = () => document.getElementById('quick-invoke-input');

export function quickInvokeShown() {
  const el = overlay();
  return Boolean(el && el.style.display && el.style.display !== 'none');
}

export function createQuickInvoke({ submitQuickTask, timers = globalThis }) {
  let sending = false;

  const focusInput = () => input()?.focus();

  // Opening twice (the global shortcut and the in-page key for one press)
  // opens once: a second call only focuses, it never empties what was typed.
  function show() {
    const el = overlay();
    if (!el) return;
    if (quickInvokeShown()) {
      focusInput();
      return;
    }
    // Emptied as it shows: the dialog takes focus into the box at once, and
    // what is typed before the delayed focus below must not be wiped.
    if (!sending && input()) input().value = '';
    el.style.display = 'flex';
    timers.setTimeout(() => {
      if (quickInvokeShown()) focusInput();
    }, FOCUS_DELAY_MS);
  }

  function hide() {
    const el = overlay();
    if (el) el.style.display = 'none';
  }

  async function submit() {
    const field = input();
    if (!field || sending) return;
    const text = field.value.trim();
    if (!text) return;
    sending = true;
    hide();
    try {
      await submitQuickTask(text, null);
      // Only what was sent is cleared: text typed into a reopened box stays.
      if (field.value.trim() === text) field.value = '';
    } catch (error) {
      if (!field.value.trim()) field.value = text;
      const el = overlay();
      if (el) el.style.display = 'flex';
      field.focus();
      showToast(`Failed to send: ${errorText(error)}`, 'error');
    } finally {
      sending = false;
    }
  }

  // Enter sends, Shift+Enter is a new line.
  function onKeyDown(e) {
    if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
      e.preventDefault();
      submit();
    }
  }

  return { show, hide, submit, onKeyDown };
}
