// Toasts: short feedback in a column at the bottom right of the window.
import { escapeHtml } from './text.js';

const SYMBOLS = { success: '✓', error: '✕', info: '›', warn: '⚠' };
const DEFAULT_DURATION_MS = 3500;
const FADE_MS = 300;
// A burst of toasts (a failing service, a flood of events) shows the
// newest few; the oldest go at once.
export const MAX_TOASTS = 5;

// The toast column, made on first use; other toast-like notices (the
// update toast) go in it too.
export function toastContainer() {
  let box = document.getElementById('notif-container');
  if (!box) {
    box = document.createElement('div');
    box.id = 'notif-container';
    box.className = 'notif-container';
    document.body.appendChild(box);
  }
  return box;
}

// A toast's class and content, for a toast made here or reused by a feature.
export function fillToast(el, text, kind = 'info') {
  const k = kind || 'info';
  el.className = `notif ${k}`;
  el.innerHTML = `<span class="notif-symbol">${escapeHtml(SYMBOLS[k] || '›')}</span><span class="notif-text">${escapeHtml(text)}</span>`;
  return el;
}

// Shows one toast. kind: "success", "error", "info" (default) or "warn";
// options: {durationMs, onClick}. Returns the toast element.
export function showToast(text, kind = 'info', options = {}) {
  const opts = options || {};
  const toast = fillToast(document.createElement('div'), text, kind);
  let removed = false;
  const remove = () => {
    if (removed) return;
    removed = true;
    toast.remove();
  };
  if (typeof opts.onClick === 'function') {
    toast.classList.add('notif-clickable');
    toast.setAttribute('role', 'button');
    toast.tabIndex = 0;
    const activate = () => {
      try {
        opts.onClick();
      } finally {
        remove();
      }
    };
    toast.addEventListener('click', activate);
    toast.addEventListener('keydown', (e) => {
      if (e.key === 'Enter' || e.key === ' ') {
        e.preventDefault();
        activate();
      }
    });
  }
  toast.dataset.toast = '';
  const box = toastContainer();
  box.appendChild(toast);
  const shown = box.querySelectorAll(':scope > [data-toast]');
  for (let i = 0; i < shown.length - MAX_TOASTS; i++) shown[i].remove();
  const duration = typeof opts.durationMs === 'number' && Number.isFinite(opts.durationMs) ? opts.durationMs : DEFAULT_DURATION_MS;
  setTimeout(() => {
    if (removed) return;
    toast.style.opacity = '0';
    toast.style.transform = 'translateX(12px)';
    setTimeout(remove, FADE_MS);
  }, duration);
  return toast;
}
