// The header is the window's drag region: pressing the primary button on it
// (not on one of its buttons) starts moving the window.
import { startDragging } from '../bridge.js';

export function wireDragRegion(root = document) {
  root.addEventListener('mousedown', (e) => {
    if (e.button !== 0 || !e.target || typeof e.target.hasAttribute !== 'function') return;
    if (!e.target.hasAttribute('data-drag-region')) return;
    e.preventDefault();
    startDragging().catch(() => {});
  });
}
