// The composer's live toggle: whether the conversation is shared live, and
// whether its live stream is reconnecting.
import { chatStore } from './store.js';

export function liveToggleLook(share, reconnecting) {
  if (share?.is_public !== true) return { live: false, icon: 'bi-lock', title: 'Share as a live link (currently private)' };
  if (reconnecting) return { live: true, icon: 'bi-arrow-repeat', title: 'Live — reconnecting…' };
  return { live: true, icon: 'bi-broadcast', title: 'Live — manage sharing' };
}

export function drawLiveToggle() {
  const btn = document.getElementById('qc-live-toggle');
  if (!btn) return;
  const s = chatStore.get();
  const look = liveToggleLook(s.share, s.liveReconnecting);
  btn.classList.toggle('is-live', look.live);
  if (btn.title !== look.title) {
    btn.title = look.title;
    btn.setAttribute('aria-label', look.title);
  }
  const icon = btn.querySelector('i');
  if (icon && icon.className !== `bi ${look.icon}`) icon.className = `bi ${look.icon}`;
}
