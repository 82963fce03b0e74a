// Background polls, desktop alerts, the Gleanwire activity feed and the
// update notice: what keeps the page informed while signed in.
import './alerts.css';
import { register } from '../core/registry.js';
import { readNotificationPrefs, updateNotificationPreference } from './prefs.js';
import { desktopAlert, probeNotificationPermission, requestNotificationPermission } from './permission.js';
import { toggleDesktopNotifications, scheduleFirstRunNotifPrompt, cancelFirstRunNotifPrompt, notificationPermission } from './notify-settings.js';
import { inboxEventPoll, desktopNotifPoll, seenPushEvents } from './polls.js';
import { checkGleanwire, disableGleanwire, handleGleanwireChange, stopGleanwireStream, feedStore } from './feed.js';
import { renderFeedPanel, loadFeedPanel, toggleGleanwireDropdown, onFeedClick, closeDropdown } from './feed-panel.js';
import { handleNotificationClick, openGleanwireItem } from './feed-open.js';
import { startUpdateChecks, stopUpdateChecks, checkForUpdate, renderUpdateDot, noteUpdateAvailability } from './update-notice.js';

export {
  desktopAlert, readNotificationPrefs, probeNotificationPermission, requestNotificationPermission, notificationPermission,
  renderUpdateDot, checkForUpdate, noteUpdateAvailability, toggleDesktopNotifications, updateNotificationPreference, openGleanwireItem,
  stopGleanwireStream, feedStore,
};

register({
  name: 'alerts',
  handlers: {
    toggleGleanwireDropdown,
    toggleDesktopNotifications,
    updateNotificationPreference,
  },
  panels: {
    gleanwire: { render: renderFeedPanel, load: loadFeedPanel, leave: closeDropdown },
  },
  events: {
    'gleanwire-change': handleGleanwireChange,
    'macos-notification-click': handleNotificationClick,
  },
  clicks: [onFeedClick],
  services: [
    { order: 20, start: () => inboxEventPoll.start(), stop: () => inboxEventPoll.stop() },
    { order: 30, start: () => desktopNotifPoll.start(), stop: () => desktopNotifPoll.stop() },
    { order: 50, start: checkGleanwire, stop: disableGleanwire },
    { order: 70, start: startUpdateChecks, stop: stopUpdateChecks },
  ],
  hooks: {
    boot: () => probeNotificationPermission(),
    signedIn: () => scheduleFirstRunNotifPrompt(),
    signedOut() {
      cancelFirstRunNotifPrompt();
      inboxEventPoll.stop();
      desktopNotifPoll.stop();
      seenPushEvents.clear();
    },
  },
});
