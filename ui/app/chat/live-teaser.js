// The note above the live toggle that advertises multi-player chat: shown
// once per page lifetime after some typing, until it is dismissed.
import { readSetting, writeSetting } from '../core/storage.js';

export const TEASER_KEY = 'cvn_live_teaser_dismissed';
const TEASER_MIN_CHARS = 5;
let revealed = false;

const dismissed = () => readSetting(TEASER_KEY, null) === '1';

// After each composer input.
export function maybeRevealTeaser() {
  if (revealed || dismissed()) return;
  const text = document.getElementById('qc-input')?.textContent || '';
  if (text.trim().length < TEASER_MIN_CHARS) return;
  const el = document.getElementById('qc-live-teaser');
  if (!el) return;
  revealed = true;
  el.classList.remove('hidden');
}

export function dismissTeaser(event) {
  event?.stopPropagation?.();
  document.getElementById('qc-live-teaser')?.classList.add('hidden');
  writeSetting(TEASER_KEY, '1');
}
