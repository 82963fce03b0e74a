// The frames viewer on the page: the overlay `modal-qc-frames` of the
// skeleton, showing one frame at a time with its counter and caption.
import { chatStore } from '../store.js';
import { messageAt } from './card-state.js';
import { addFrame, clampIndex, counterParts, openViewer, stepViewer } from './frames-viewer-core.js';

const OVERLAY_ID = 'modal-qc-frames';
const byId = (id) => document.getElementById(id);
let viewer = null;
let typing = null; // the caption being typed

const isShown = () => {
  const el = byId(OVERLAY_ID);
  return Boolean(el && !el.classList.contains('hidden'));
};

const reducedMotion = () => Boolean(window.matchMedia?.('(prefers-reduced-motion: reduce)').matches);

function stopTyping() {
  if (typing) clearInterval(typing);
  typing = null;
}

// Two characters every 16 ms, at once when the user prefers less motion.
function typeCaption(el, head, caption) {
  stopTyping();
  if (!caption || reducedMotion()) {
    el.textContent = head + caption;
    return;
  }
  let n = 0;
  el.textContent = head;
  typing = setInterval(() => {
    n = Math.min(caption.length, n + 2);
    el.textContent = head + caption.slice(0, n);
    if (n >= caption.length) stopTyping();
  }, 16);
}

function setEnd(button, shown, disabled) {
  if (!button) return;
  button.hidden = !shown;
  button.disabled = disabled;
  button.style.opacity = disabled ? '0.3' : '';
}

function draw() {
  if (!viewer) return;
  viewer = { ...viewer, idx: clampIndex(viewer) };
  const img = byId('qc-frames-img');
  const url = viewer.list[viewer.idx];
  if (img && img.getAttribute('src') !== url) img.setAttribute('src', url);
  const title = byId('modal-qc-frames-title');
  if (title) title.textContent = viewer.title;
  const many = viewer.list.length > 1;
  setEnd(byId('qc-frames-prev'), many, viewer.idx === 0);
  setEnd(byId('qc-frames-next'), many, viewer.idx === viewer.list.length - 1);
  const counter = byId('qc-frames-counter');
  if (counter) {
    const { head, caption } = counterParts(viewer);
    typeCaption(counter, head, caption);
  }
}

export function quickChatOpenFrames(msgIndex, mode = 'live') {
  const v = openViewer(messageAt(msgIndex), Number(msgIndex), mode);
  if (!v) return;
  viewer = v;
  draw();
  byId(OVERLAY_ID)?.classList.remove('hidden');
}

export function quickChatFramesStep(delta) {
  if (!viewer || !isShown()) return;
  viewer = stepViewer(viewer, Number(delta) < 0 ? -1 : 1);
  draw();
}

// A new browser frame of the foreground's reply (the last message).
export function framesViewerAdd(shotUrl, caption) {
  if (!viewer || !isShown()) return;
  const next = addFrame(viewer, chatStore.get().messages.length - 1, shotUrl, caption);
  if (next === viewer) return;
  viewer = next;
  draw();
}
