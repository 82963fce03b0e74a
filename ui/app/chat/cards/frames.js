// The browser frames of a reply: a stack of the newest thumbnails that
// opens the frames viewer, and the note that replaces an expired
// screenshot.
import { escapeHtml } from '../../core/text.js';

// Offsets of the older thumbnails behind the newest one, in px (right, up).
const STACK_OFFSETS = [[0, 0], [5, 3], [10, 6]];

export function framesMarkup(msg, i) {
  const frames = Array.isArray(msg.desktopFrames) ? msg.desktopFrames : [];
  if (!frames.length) return '';
  const shown = frames.slice(-3).reverse(); // newest first
  const count = frames.length;
  // The oldest is drawn first so the newest lies on top.
  const thumbs = shown.map((url, k) => {
    const [right, up] = STACK_OFFSETS[k];
    const style = `transform:translate(${right}px,-${up}px);z-index:${3 - k}`;
    const newest = k === 0;
    return `<img class="qc-frame-thumb" src="${escapeHtml(url)}" style="${style}" alt="${newest ? 'Live browser frames' : ''}"`
      + (newest ? ' onerror="quickChatShotExpired(this, \'Progress thumbnails expired\', \'.qc-frames-btn\')"' : '')
      + ' draggable="false">';
  }).reverse().join('');
  return `<button type="button" class="qc-frames-btn" title="${escapeHtml(`${count} browser frames`)}" onclick="quickChatOpenFrames(${i}, 'live')">`
    + `<span class="qc-frames-stack">${thumbs}</span><span class="qc-frames-badge">${count}</span></button>`;
}

// Replaces a failed screenshot (or the enclosing element the selector
// names) with a note. The selectors come from this page's own markup.
export function quickChatShotExpired(el, text, selector) {
  if (!el || typeof el.replaceWith !== 'function') return;
  const target = (selector && typeof el.closest === 'function' && el.closest(selector)) || el;
  const note = document.createElement('div');
  note.className = 'qc-shot-expired';
  const icon = document.createElement('i');
  icon.className = 'bi bi-clock-history';
  note.append(icon, ` ${typeof text === 'string' && text ? text : 'Screenshot expired'}`);
  target.replaceWith(note);
}
