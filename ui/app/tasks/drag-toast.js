// The drag's one reusable toast in the page's toast column: each call
// replaces its text and restarts its time.
import { escapeHtml } from '../core/text.js';

const SYMBOLS = { success: '✓', error: '✕', info: '›', warn: '⚠' };
const SHOWN_MS = 2500;
const FADE_MS = 300;

let toast = null;
let timer = null;
let fadeTimer = null; // the removal after the fade, cancelled when the toast is reused

function toastColumn() {
  let box = document.getElementById('notif-container');
  if (!box) {
    box = document.createElement('div');
    box.id = 'notif-container';
    box.className = 'notif-container';
    document.body.appendChild(box);
  }
  return box;
}

export function tasksDragToast(text, kind = 'info') {
  const k = kind || 'info';
  if (!toast || !toast.isConnected) {
    toast = document.createElement('div');
    toastColumn().appendChild(toast);
  }
  const el = toast;
  el.className = `notif ${k}`;
  el.innerHTML = `<span class="notif-symbol">${SYMBOLS[k] || '›'}</span><span class="notif-text">${escapeHtml(text)}</span>`;
  el.style.opacity = '';
  el.style.transform = '';
  if (timer !== null) clearTimeout(timer);
  if (fadeTimer !== null) clearTimeout(fadeTimer);
  fadeTimer = null;
  timer = setTimeout(() => {
    timer = null;
    el.style.opacity = '0';
    el.style.transform = 'translateX(12px)';
    fadeTimer = setTimeout(() => {
      fadeTimer = null;
      el.remove();
      if (toast === el) toast = null;
    }, FADE_MS);
  }, SHOWN_MS);
  return el;
}
