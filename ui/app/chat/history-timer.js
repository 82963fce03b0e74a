// Keeps the history fresh: every 15 s while the page is visible, and at
// once (at most every 1.5 s) when the page becomes visible or gets focus.
import { chatStore } from './store.js';
import { refreshHistory } from './history-list.js';

export const REFRESH_EVERY_MS = 15_000;
export const WAKE_REFRESH_GAP_MS = 1_500;

let timer = null;
let wired = false;
let lastWakeRefresh = -Infinity;
let refreshConversation = () => {};

const pageHidden = () => document.visibilityState === 'hidden';

function tick() {
  if (pageHidden() || chatStore.get().historyQuery) return;
  refreshHistory();
}

export function startHistoryTimer() {
  stopHistoryTimer();
  if (pageHidden()) return;
  timer = setInterval(tick, REFRESH_EVERY_MS);
}

export function stopHistoryTimer() {
  if (timer) clearInterval(timer);
  timer = null;
}

function wakeRefresh() {
  const now = Date.now();
  if (!chatStore.get().historyLoaded || now - lastWakeRefresh < WAKE_REFRESH_GAP_MS) return;
  lastWakeRefresh = now;
  refreshHistory();
}

// Wired once per page; `onWake` refreshes the shown conversation.
export function wireHistoryWakeups(onWake) {
  if (typeof onWake === 'function') refreshConversation = onWake;
  if (wired) return;
  wired = true;
  document.addEventListener('visibilitychange', () => {
    if (pageHidden()) {
      stopHistoryTimer();
      return;
    }
    wakeRefresh();
    if (chatStore.get().historyLoaded) startHistoryTimer();
    refreshConversation();
  });
  const onFocus = () => {
    wakeRefresh();
    refreshConversation();
  };
  window.addEventListener('focus', onFocus);
  window.addEventListener('pageshow', onFocus);
}
