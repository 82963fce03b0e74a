// Escape closes the topmost layer: an open menu or pop-over first, else the
// topmost dialog through its own close control. Features whose layers give
// Escape a meaning of their own take the key before this (lower order) or
// after it (a dialog without a close control is left to its feature).
import { closers } from '../core/registry.js';
import { closeTopDialog, restoreFocus, topDialog } from '../core/dialog.js';

// Whether the menu is drawn above everything at its own middle (a pop-over
// floated above a dialog from outside it).
function drawnOnTop(menu) {
  if (typeof document.elementFromPoint !== 'function' || typeof menu.getBoundingClientRect !== 'function') return false;
  const r = menu.getBoundingClientRect();
  if (!r.width || !r.height) return false;
  const hit = document.elementFromPoint(r.left + r.width / 2, r.top + Math.min(r.height / 2, 12));
  return Boolean(hit && menu.contains(hit));
}

// A menu counts while no dialog is open, or when it lies in the topmost
// dialog, holds the focus or is drawn above it; a menu beneath a dialog
// waits for the dialog to close.
function menusOnTop() {
  const dialog = topDialog();
  const frame = dialog?.closest('.quick-overlay') || dialog;
  const shown = [];
  for (const closer of closers()) {
    if (typeof closer.open !== 'function') continue;
    const menu = closer.open();
    if (!menu) continue;
    const element = menu.nodeType === 1 ? menu : null;
    // A pop-over that is itself the topmost dialog closes as that dialog, after the menus in it.
    if (dialog && element?.contains(dialog)) continue;
    if (!dialog || (element && (frame.contains(element) || element.contains(document.activeElement) || drawnOnTop(element)))) shown.push(closer);
  }
  return shown;
}

export const escapeKey = {
  order: 12,
  handle(e, ctx) {
    // A field's own list (a mention menu, a suggestion list) that took the
    // key has marked it handled.
    if (ctx.mod || e.altKey || e.key !== 'Escape' || e.defaultPrevented) return false;
    const menus = menusOnTop();
    if (menus.length) {
      e.preventDefault();
      for (const closer of menus) closer.close();
      restoreFocus();
      return true;
    }
    if (closeTopDialog()) {
      e.preventDefault();
      return true;
    }
    return false;
  },
};
