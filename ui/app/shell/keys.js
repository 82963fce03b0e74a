// Page-wide keyboard shortcuts. Features register their keys; the shell
// offers each key press to them in order until one takes it.
import { pageState } from '../core/state.js';
import { keyHandlers } from '../core/registry.js';

export function isEditable(target) {
  if (!target || target.nodeType !== 1) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || Boolean(target.isContentEditable) ||
    target.getAttribute?.('contenteditable') === 'true' || target.getAttribute?.('contenteditable') === '';
}

// An overlay shown through its inline display style.
export function displayShown(id) {
  const el = document.getElementById(id);
  return Boolean(el && el.style.display && el.style.display !== 'none');
}

// A dialog shown by removing its "hidden" class.
export function modalShown(id) {
  const el = document.getElementById(id);
  return Boolean(el && !el.classList.contains('hidden'));
}

// What a key handler gets to decide with, besides the event itself.
export function keyContext(e) {
  const mod = Boolean(e.ctrlKey || e.metaKey);
  return {
    mod,
    plain: !mod && !e.altKey,
    editable: isEditable(e.target),
    panel: pageState.panel,
    displayShown,
    modalShown,
  };
}

export function onKeyDown(e) {
  const ctx = keyContext(e);
  for (const { handle } of keyHandlers()) {
    try {
      if (handle(e, ctx) === true) return;
    } catch (err) {
      console.error('[BF] key handler failed:', err);
      return;
    }
  }
}
