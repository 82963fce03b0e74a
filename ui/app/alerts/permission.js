// Desktop notification permission and the desktop alert itself. Outside
// macOS an alert is a web Notification, which the web view hands to the
// desktop's notification service.
import { invoke, isNotificationPermissionGranted, requestNotificationPermission as requestShellPermission } from '../bridge.js';
import { pageState } from '../core/state.js';
import { readNotificationPrefs } from './prefs.js';

const STATUS_TEXT = { granted: 'Allowed', denied: 'Blocked by system', default: 'Not requested' };
const MAC_STATUS = { granted: 'granted', denied: 'denied', notDetermined: 'default' };

export const permissionState = { value: 'unknown' };

const isMac = () => pageState.appInfo?.platform === 'macos';
const webNotification = () => (typeof globalThis.Notification === 'function' ? globalThis.Notification : null);

export function renderPermissionStatus() {
  const el = document.getElementById('notif-permission-status');
  if (el) el.textContent = STATUS_TEXT[permissionState.value] || 'Unknown';
}

export function setPermission(value) {
  permissionState.value = value;
  renderPermissionStatus();
}

async function probe() {
  if (isMac()) {
    const r = await invoke('macos_notification_permission', {});
    return MAC_STATUS[r?.status] || 'unknown';
  }
  // Here the probe tells granted from not granted only: a web permission
  // the user denied reads as not requested, so the first-run prompt asks
  // again.
  const N = webNotification();
  const web = N ? N.permission : 'default';
  if (web === 'granted') return 'granted';
  if (web !== 'default') return 'default';
  // The web view may not know what the desktop allows: ask the shell.
  return (await isNotificationPermissionGranted()) === true ? 'granted' : 'default';
}

export async function probeNotificationPermission() {
  let value;
  try {
    value = await probe();
  } catch {
    value = 'unknown';
  }
  setPermission(value);
  return value;
}

// Asks for permission; "granted", another answer as it is, or "denied"
// when there is no answer.
export async function requestNotificationPermission() {
  if (isMac()) {
    const r = await invoke('macos_request_notification_permission', {});
    return MAC_STATUS[r?.status] || r?.status || 'denied';
  }
  const N = webNotification();
  let answer;
  if (N && typeof N.requestPermission === 'function') answer = await N.requestPermission();
  else answer = await requestShellPermission();
  return answer || 'denied';
}

// Shows a desktop alert when the user turned them on and the system allows
// them. Failures are logged, never retried.
export async function desktopAlert(title, body, extra) {
  try {
    if (readNotificationPrefs().desktopEnabled !== true) return;
    if ((await probeNotificationPermission()) !== 'granted') return;
    if (isMac()) {
      await invoke('macos_send_notification', {
        title: String(title ?? ''),
        body: body ? String(body) : '',
        extra: extra && typeof extra === 'object' ? extra : {},
      });
      return;
    }
    const N = webNotification();
    if (!N) throw new Error('notifications are not available');
    // eslint-disable-next-line no-new
    new N(String(title ?? ''), { body: body ? String(body) : '' });
  } catch (e) {
    console.warn('[BF] Desktop notification failed:', e);
  }
}
