// The runbook screens' dialog frame: one overlay `rbk-overlay` with a
// `rbk-modal` box (480 px wide at most, 720 px for template dialogs). Other
// features' dialogs that share the runbook style block use it too.
import { injectRunbookStyles } from './style.js';

const closers = new Set(); // run when the frame closes (the info pop-over)

export function onDialogClose(fn) {
  closers.add(fn);
  return () => closers.delete(fn);
}

export function openRunbookDialog(markup, { wide = false } = {}) {
  closeRunbookDialog();
  injectRunbookStyles(); // other panels open these dialogs too
  const overlay = document.createElement('div');
  overlay.id = 'rbk-overlay';
  overlay.className = 'rbk-overlay';
  overlay.innerHTML = `<div class="rbk-modal${wide ? ' rbk-modal-wide' : ''}" role="dialog" aria-modal="true">${markup}</div>`;
  overlay.addEventListener('mousedown', (e) => {
    if (e.target === overlay) closeRunbookDialog();
  });
  document.body.appendChild(overlay);
  return overlay.firstElementChild;
}

export function closeRunbookDialog() {
  const overlay = document.getElementById('rbk-overlay');
  if (!overlay) return false;
  overlay.remove();
  for (const fn of closers) fn();
  return true;
}

export const runbookDialogOpen = () => Boolean(document.getElementById('rbk-overlay'));
