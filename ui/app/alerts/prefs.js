// The user's notification preferences, kept whole as one JSON record in
// local storage and read over the defaults.
import { readSetting, writeSetting } from '../core/storage.js';

export const PREFS_KEY = 'bf_desktop_notif_prefs_v1';
export const PROMPTED_KEY = 'bf_desktop_notif_prompted_v1';

export const DEFAULT_PREFS = Object.freeze({
  desktopEnabled: false,
  inAppToasts: true,
  inboxNew: true,
  inboxCompleted: true,
  uploadResults: true,
  gleanwire: true,
});

// The stored record over the defaults; unreadable JSON or a non-object
// gives the defaults.
export function parsePrefs(text) {
  if (typeof text !== 'string' || !text) return { ...DEFAULT_PREFS };
  try {
    const v = JSON.parse(text);
    if (!v || typeof v !== 'object' || Array.isArray(v)) return { ...DEFAULT_PREFS };
    return { ...DEFAULT_PREFS, ...v };
  } catch {
    return { ...DEFAULT_PREFS };
  }
}

export function readNotificationPrefs() {
  return parsePrefs(readSetting(PREFS_KEY));
}

// Sets one key (coerced to a boolean) and writes the record back whole.
export function updateNotificationPreference(key, checked) {
  const prefs = readNotificationPrefs();
  prefs[key] = Boolean(checked);
  writeSetting(PREFS_KEY, JSON.stringify(prefs));
  return prefs;
}

// In-app toasts of the polls and uploads, and of one kind when given.
export function toastsOn(prefs, kind) {
  return Boolean(prefs.inAppToasts) && (kind === undefined || Boolean(prefs[kind]));
}
