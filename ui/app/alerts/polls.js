// The two background polls while signed in: agent-inbox events (toasts for
// new and completed items, and a fresh inbox list) and desktop
// notifications (desktop alerts and toasts, then one acknowledgement).
import { invoke } from '../bridge.js';
import { pageState } from '../core/state.js';
import { showToast } from '../core/toast.js';
import { loadInboxItems, rerenderInboxIfShown } from '../agents/index.js';
import { createBackoffPoll } from './backoff-poll.js';
import { createSeenEvents, inboxEventKey } from './seen-events.js';
import { readNotificationPrefs, toastsOn } from './prefs.js';
import { desktopAlert } from './permission.js';

// One record of handled events for both polls and the feed alerts.
export const seenPushEvents = createSeenEvents();

const hasSession = () => Boolean(pageState.token);

export async function handleInboxEvents(result) {
  const prefs = readNotificationPrefs();
  let changed = false;
  for (const event of Array.isArray(result.events) ? result.events : []) {
    if (!event || typeof event !== 'object') continue;
    if (!seenPushEvents.claim(inboxEventKey(event))) continue;
    if (event.type === 'inbox_new') {
      changed = true;
      if (toastsOn(prefs, 'inboxNew')) showToast(`New inbox item: ${event.message || 'Inbox item'}`, 'info');
    } else if (event.type === 'inbox_completed') {
      changed = true;
      if (toastsOn(prefs, 'inboxCompleted')) showToast(`Completed: ${event.message || 'Inbox item'}`, 'success');
    }
  }
  if (changed) {
    await loadInboxItems();
    rerenderInboxIfShown();
  }
}

export async function handleDesktopNotifications(result) {
  const prefs = readNotificationPrefs();
  const ids = [];
  for (const n of Array.isArray(result.notifications) ? result.notifications : []) {
    if (!n || typeof n !== 'object') continue;
    const id = n.id === undefined || n.id === null ? '' : String(n.id);
    // One without an id cannot be told apart or acknowledged: it is shown
    // once, as the cursor moves past it.
    if (id && !seenPushEvents.claim(id)) continue;
    if (id) ids.push(id);
    await desktopAlert(n.title || 'Corvane', n.message || '');
    if (toastsOn(prefs) && n.message) showToast(String(n.message), 'info');
  }
  if (!ids.length) return;
  try {
    await invoke('ack_desktop_notifications', { ids });
  } catch (e) {
    console.warn('[BF] Desktop notif ack failed:', e);
  }
}

export const inboxEventPoll = createBackoffPoll({
  name: 'Inbox event',
  fetch: (cursor) => invoke('poll_inbox_events', { cursor, limit: 100 }),
  handle: handleInboxEvents,
  hasSession,
});

export const desktopNotifPoll = createBackoffPoll({
  name: 'Desktop notification',
  fetch: (cursor) => invoke('poll_desktop_notifications', { cursor }),
  handle: handleDesktopNotifications,
  hasSession,
});
