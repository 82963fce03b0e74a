// Sponsored-card impressions and frame heights. Each impression address is
// requested once per page lifetime, when half of its card is visible; a
// framed card takes the height its own frame reports.
import { adFrameHeight } from './text-rules.js';

const fired = new Set(); // impression addresses already sent
const heights = new Map(); // impression address -> the height its frame last reported
let observer = null;
let heightsBound = false;

const isWebAddress = (url) => /^https?:\/\//i.test(url);

function send(url) {
  if (fired.has(url)) return;
  fired.add(url); // recorded first: a failed request is not repeated
  if (!isWebAddress(url)) return;
  try {
    if (typeof navigator.sendBeacon === 'function' && navigator.sendBeacon(url)) return;
    fetch(url, { mode: 'no-cors', keepalive: true, credentials: 'omit' }).catch(() => {});
  } catch {
    /* ignored */
  }
}

function onVisible(entries) {
  for (const entry of entries) {
    if (!entry.isIntersecting || entry.intersectionRatio < 0.5) continue;
    observer?.unobserve(entry.target);
    send(entry.target.getAttribute('data-qc-ad-imp') || '');
  }
}

// A frame's height message counts only from that frame itself.
function onMessage(event) {
  const data = event.data;
  if (!data || typeof data !== 'object' || data.t !== 'qc-ad-height' || typeof data.id !== 'string') return;
  for (const frame of document.querySelectorAll('iframe.qc-ad-iframe')) {
    if (frame.contentWindow !== event.source || frame.getAttribute('data-qc-ad-iframe') !== data.id) continue;
    const h = adFrameHeight(data.h);
    heights.set(data.id, h);
    frame.style.height = `${h}px`;
  }
}

// A redrawn frame starts at the height its card had, not the default one.
export const knownFrameHeight = (id) => heights.get(id) ?? null;

// After every redraw of the message list.
export function sponsoredImpressions(list) {
  if (!heightsBound) {
    heightsBound = true;
    window.addEventListener('message', onMessage);
  }
  if (!list) return;
  const unsent = [...list.querySelectorAll('.qc-ad-card[data-qc-ad-imp]')]
    .filter((card) => card.getAttribute('data-qc-ad-imp') && !fired.has(card.getAttribute('data-qc-ad-imp')));
  if (typeof IntersectionObserver !== 'function') {
    for (const card of unsent) send(card.getAttribute('data-qc-ad-imp'));
    return;
  }
  // The list was drawn afresh: watch its cards, not the ones it replaced.
  if (!observer) observer = new IntersectionObserver(onVisible, { threshold: [0.5] });
  else observer.disconnect();
  for (const card of unsent) observer.observe(card);
}
