// The drag's one reusable toast in the page's toast column: each call
// replaces its text and restarts its time.
import { fillToast, toastContainer } from '../core/toast.js';

const SHOWN_MS = 2500;
const FADE_MS = 300;

let toast = null;
let timer = null;
let fadeTimer = null; // the removal after the fade, cancelled when the toast is reused

export function tasksDragToast(text, kind = 'info') {
  if (!toast || !toast.isConnected) {
    toast = document.createElement('div');
    toastContainer().appendChild(toast);
  }
  const el = fillToast(toast, text, kind);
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
