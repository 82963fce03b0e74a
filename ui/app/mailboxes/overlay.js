// The inboxes panel's dialogs: one overlay element each (a backdrop click
// closes it), opening one closes the others.
const IDS = ['mbx-overlay', 'mbx-filters-overlay', 'mbx-logs-overlay'];
const onClose = new Map(); // overlay id -> what closing it also does

export function openOverlay(id, markup, close) {
  for (const other of IDS) closeOverlay(other);
  const overlay = document.createElement('div');
  overlay.id = id;
  overlay.className = 'mbx-overlay-backdrop';
  overlay.innerHTML = `<div class="mbx-dialog" role="dialog" aria-modal="true">${markup}</div>`;
  overlay.addEventListener('mousedown', (e) => {
    if (e.target === overlay) closeOverlay(id);
  });
  document.body.appendChild(overlay);
  if (close) onClose.set(id, close);
  return overlay.firstElementChild;
}

export function closeOverlay(id) {
  const el = document.getElementById(id);
  if (!el) return false;
  el.remove();
  const after = onClose.get(id);
  onClose.delete(id);
  after?.();
  return true;
}

export const overlayOpen = (id) => Boolean(document.getElementById(id));
