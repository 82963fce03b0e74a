// The one project dialog frame (`prj-overlay`): opening another dialog
// replaces the open one; a click on the backdrop closes it.
export const DIALOG_ID = 'prj-overlay';

export function closeProjectDialog() {
  document.getElementById(DIALOG_ID)?.remove();
}

export function openDialogFrame(innerMarkup, { wide = false } = {}) {
  closeProjectDialog();
  const overlay = document.createElement('div');
  overlay.id = DIALOG_ID;
  overlay.className = 'quick-overlay prj-overlay';
  overlay.innerHTML = `<div class="quick-overlay-panel prj-dialog${wide ? ' prj-dialog-wide' : ''}" role="dialog" aria-modal="true">${innerMarkup}</div>`;
  overlay.addEventListener('click', (e) => {
    if (e.target === overlay) closeProjectDialog();
  });
  document.body.appendChild(overlay);
  return overlay;
}

export const dialogOpen = () => Boolean(document.getElementById(DIALOG_ID));
