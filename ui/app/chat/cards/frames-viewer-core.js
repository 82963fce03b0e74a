// The frames viewer's state, apart from the page: opening on a message's
// frames (live) or on the take-over screenshot (stuck), stepping, and new
// frames of the live message.
import { FRAMES_MAX } from '../reply-rules.js';

export const LIVE_TITLE = 'Browser Timeline';
export const STUCK_TITLE = 'Where the order stopped';

// The viewer for a message, or null when there is nothing to show.
export function openViewer(msg, mi, mode) {
  if (!msg) return null;
  let list;
  let captions;
  if (mode === 'stuck') {
    const shot = msg.browserTakeover?.shotUrl;
    list = typeof shot === 'string' && shot ? [shot] : [];
    captions = [''];
  } else {
    list = Array.isArray(msg.desktopFrames) ? msg.desktopFrames.slice() : [];
    captions = Array.isArray(msg.desktopCaptions) ? msg.desktopCaptions.slice() : [];
  }
  if (!list.length) return null;
  return { list, captions, idx: list.length - 1, mi, live: mode !== 'stuck', follow: true, title: mode === 'stuck' ? STUCK_TITLE : LIVE_TITLE };
}

export const clampIndex = (v) => Math.min(Math.max(0, v.idx), v.list.length - 1);

export function stepViewer(v, delta) {
  const idx = Math.min(Math.max(0, clampIndex(v) + delta), v.list.length - 1);
  return { ...v, idx, follow: idx === v.list.length - 1 };
}

// A new frame of the viewer's message while it is live.
export function addFrame(v, mi, shotUrl, caption) {
  if (!v || !v.live || v.mi !== mi || v.list.length >= FRAMES_MAX || !shotUrl) return v;
  const list = [...v.list, String(shotUrl)];
  const captions = [...v.captions, typeof caption === 'string' ? caption : ''];
  return { ...v, list, captions, idx: v.follow ? list.length - 1 : v.idx };
}

// "{n} / {count}", and the caption part that is typed after it.
export function counterParts(v) {
  const idx = clampIndex(v);
  const caption = v.captions[idx];
  return { head: `${idx + 1} / ${v.list.length}`, caption: typeof caption === 'string' && caption ? ` — ${caption}` : '' };
}
