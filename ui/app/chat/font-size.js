// The chat's text size: a factor kept in local storage and in the user's
// advanced settings on the service, applied as --chat-font-scale.
import { themeRequest } from '../core/proxy.js';
import { readSetting, writeSetting } from '../core/storage.js';
import { normaliseFontScale } from './format.js';
import { callChatHook } from './hooks.js';

const KEY = 'corvane-chat-font-scale';
const SAVE_DELAY_MS = 400;
const PANEL_W = 230;
const PANEL_H = 120;
let saveTimer = null;
let panel = null;

export function applyFontScale(value) {
  const scale = normaliseFontScale(value);
  document.documentElement.style.setProperty('--chat-font-scale', String(scale));
  const pct = document.getElementById('qc-fontsize-pct');
  if (pct) pct.textContent = `${Math.round(scale * 100)}%`;
  const slider = document.getElementById('qc-fontsize-slider');
  if (slider) slider.value = String(scale);
  return scale;
}

function setAndSave(value) {
  const scale = applyFontScale(value);
  writeSetting(KEY, scale);
  clearTimeout(saveTimer);
  saveTimer = setTimeout(() => {
    themeRequest('POST', '/app/settings/advanced', { chat_font_scale: scale }).catch(() => {});
  }, SAVE_DELAY_MS);
}

// At sign-in: the stored factor at once, then the service's.
export function applyStoredFontScale() {
  applyFontScale(readSetting(KEY, '1'));
}

export function applyServiceFontScale(advanced) {
  const scale = applyFontScale(advanced?.chat_font_scale);
  writeSetting(KEY, scale);
}

function ensurePanel() {
  if (panel && document.body.contains(panel)) return panel;
  panel = document.createElement('div');
  panel.className = 'qc-fontsize-panel hidden';
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', 'Chat text size');
  panel.innerHTML = '<div class="qc-fs-head"><span>Chat text size</span><button type="button" class="qc-link-btn" onclick="quickChatFontSizeReset()">Reset</button></div>'
    + '<div class="qc-fs-slider"><span class="qc-fs-a small">A</span>'
    + '<input id="qc-fontsize-slider" type="range" min="0.8" max="1.5" step="0.05" oninput="quickChatFontSizeInput(this.value)">'
    + '<span class="qc-fs-a large">A</span></div>'
    + '<div class="qc-fs-foot"><span>Smaller</span><span id="qc-fontsize-pct"></span><span>Bigger</span></div>';
  document.body.appendChild(panel);
  return panel;
}

export const fontPanelOpen = () => Boolean(panel && !panel.classList.contains('hidden'));

export function closeFontPanel() {
  if (!panel) return;
  panel.classList.add('hidden');
  document.getElementById('qc-fontsize-btn')?.setAttribute('aria-expanded', 'false');
}

// Right-aligned to the button, below it, or above when there is more room there.
export function placeFontPanel(rect, size, viewport) {
  const w = size.width || PANEL_W;
  const h = size.height || PANEL_H;
  const left = Math.max(8, Math.min(rect.right - w, viewport.width - w - 8));
  const below = viewport.height - rect.bottom;
  const top = below < h + 8 && rect.top > below ? Math.max(8, rect.top - h - 6) : Math.min(rect.bottom + 6, viewport.height - h - 8);
  return { left, top };
}

export function quickChatToggleFontSize() {
  if (fontPanelOpen()) {
    closeFontPanel();
    return;
  }
  const btn = document.getElementById('qc-fontsize-btn');
  if (!btn) return;
  callChatHook('liveCloseDropdowns');
  const p = ensurePanel();
  applyFontScale(readSetting(KEY, '1'));
  p.classList.remove('hidden');
  btn.setAttribute('aria-expanded', 'true');
  const { left, top } = placeFontPanel(btn.getBoundingClientRect(), { width: p.offsetWidth, height: p.offsetHeight }, { width: window.innerWidth, height: window.innerHeight });
  p.style.left = `${left}px`;
  p.style.top = `${top}px`;
}

export const quickChatFontSizeInput = (value) => setAndSave(value);
export const quickChatFontSizeReset = () => setAndSave(1);

export const fontPanelCloser = {
  inside: (t) => Boolean(t && ((panel && panel.contains(t)) || t.closest?.('#qc-fontsize-btn'))),
  close: () => {
    if (fontPanelOpen()) closeFontPanel();
  },
  open: () => (fontPanelOpen() ? panel : null),
};
