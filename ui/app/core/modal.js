// The generic confirm dialog and overlay closing.
import { pageState } from './state.js';

export function closeModal(id) {
  const el = document.getElementById(id);
  if (el) el.classList.add('hidden');
}

// Asks before a destructive action; the action runs on "Confirm".
export function openGenericConfirm(title, message, action) {
  const modal = document.getElementById('modal-confirm');
  const titleEl = document.getElementById('modal-confirm-title');
  const msgEl = document.getElementById('modal-confirm-msg');
  if (!modal || !titleEl || !msgEl) {
    if (window.confirm(`${title}\n\n${message}`) && typeof action === 'function') action();
    return;
  }
  titleEl.textContent = title ?? '';
  msgEl.textContent = message ?? '';
  pageState.pendingConfirmAction = action;
  // A question that must be answered: announced with its message.
  const box = modal.querySelector('.quick-overlay-panel');
  box?.setAttribute('role', 'alertdialog');
  box?.setAttribute('aria-describedby', msgEl.id);
  modal.classList.remove('hidden');
}

export function executeConfirmAction() {
  closeModal('modal-confirm');
  const action = pageState.pendingConfirmAction;
  pageState.pendingConfirmAction = null;
  if (typeof action === 'function') {
    const out = action();
    if (out && typeof out.catch === 'function') out.catch(() => {});
  }
}

function overlayShown(el) {
  if (el.classList.contains('hidden')) return false;
  return el.style.display !== 'none';
}

// A click on an overlay's backdrop (not its panel) closes it the same way as
// its close button, except for overlays marked data-no-backdrop-close.
export function wireOverlayBackdrops(root = document) {
  for (const overlay of root.querySelectorAll('.quick-overlay')) {
    if (overlay.hasAttribute('data-no-backdrop-close')) continue;
    overlay.addEventListener('click', (event) => {
      if (event.target !== overlay || !overlayShown(overlay)) return;
      const close = overlay.querySelector('.quick-overlay-header .quick-overlay-close');
      if (close) close.click();
      else overlay.classList.add('hidden');
    });
  }
}
