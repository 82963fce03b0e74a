// Turning desktop notifications on and off (the Settings switch), and the
// one prompt for permission after the first sign-in.
import { errorText } from '../bridge.js';
import { pageState } from '../core/state.js';
import { showToast } from '../core/toast.js';
import { trackEvent } from '../core/analytics.js';
import { writeSetting } from '../core/storage.js';
import { renderPanel, switchPanel } from '../shell/panels.js';
import { PROMPTED_KEY, updateNotificationPreference } from './prefs.js';
import {
  desktopAlert, permissionState, probeNotificationPermission, renderPermissionStatus, requestNotificationPermission,
  setPermission,
} from './permission.js';

export const FIRST_RUN_DELAY_MS = 1500;
const ON_TITLE = 'Notifications are on';
const ON_BODY = "You'll see an alert here when something finishes in the background.";

function rerenderSettingsIfShown() {
  if (pageState.panel === 'settings') renderPanel('settings');
}

export async function toggleDesktopNotifications(checked) {
  if (!checked) {
    updateNotificationPreference('desktopEnabled', false);
    renderPermissionStatus();
    return;
  }
  let permission = await probeNotificationPermission();
  if (permission !== 'granted') {
    try {
      const answer = await requestNotificationPermission();
      if (answer !== 'granted') {
        setPermission(answer || 'denied');
        updateNotificationPreference('desktopEnabled', false);
        showToast(answer === 'denied' ? 'Notifications are blocked in System Settings' : 'Desktop notifications were not enabled', 'warn');
        rerenderSettingsIfShown();
        return;
      }
      permission = answer;
      setPermission(permission);
    } catch (e) {
      setPermission('unknown');
      updateNotificationPreference('desktopEnabled', false);
      showToast(`Could not request notification permission: ${errorText(e)}`, 'error');
      rerenderSettingsIfShown();
      return;
    }
  }
  updateNotificationPreference('desktopEnabled', true);
  showToast('Desktop notifications enabled', 'success');
  renderPermissionStatus();
  await desktopAlert(ON_TITLE, ON_BODY);
}

function prompted() {
  try {
    return Boolean(globalThis.localStorage.getItem(PROMPTED_KEY));
  } catch {
    return true; // without storage the prompt would come back every time
  }
}

export async function runFirstRunNotifPrompt() {
  if (prompted()) return;
  const current = await probeNotificationPermission();
  if (current === 'granted' || current === 'denied') {
    writeSetting(PROMPTED_KEY, '1');
    return;
  }
  let answer;
  try {
    answer = await requestNotificationPermission();
  } catch (e) {
    console.warn('[BF] First-run notification prompt failed:', e);
    answer = 'unknown';
  }
  writeSetting(PROMPTED_KEY, '1');
  if (answer === 'granted') {
    updateNotificationPreference('desktopEnabled', true);
    setPermission('granted');
    trackEvent('desktop_notif_permission_granted', { source: 'first_run' });
    await desktopAlert(ON_TITLE, ON_BODY);
    return;
  }
  if (answer && answer !== 'unknown') setPermission(answer);
  else renderPermissionStatus();
  trackEvent('desktop_notif_permission_dismissed', { source: 'first_run', result: answer });
  showToast('You can turn on desktop notifications anytime in Settings.', 'info', {
    durationMs: 7000,
    onClick: () => {
      switchPanel('settings');
      setTimeout(() => document.getElementById('notif-settings-heading')?.scrollIntoView({ behavior: 'smooth' }), 60);
    },
  });
}

let promptTimer = null;

export function scheduleFirstRunNotifPrompt() {
  if (promptTimer !== null) clearTimeout(promptTimer);
  promptTimer = setTimeout(() => {
    promptTimer = null;
    runFirstRunNotifPrompt().catch((e) => console.warn('[BF] First-run notification prompt failed:', e));
  }, FIRST_RUN_DELAY_MS);
}

export function cancelFirstRunNotifPrompt() {
  if (promptTimer !== null) clearTimeout(promptTimer);
  promptTimer = null;
}

export const notificationPermission = () => permissionState.value;
