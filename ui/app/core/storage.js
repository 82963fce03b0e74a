// Guarded access to the web view's local storage: a storage failure leaves
// the caller's default in force and is never reported.

export function readSetting(key, fallback = null) {
  try {
    const value = globalThis.localStorage?.getItem(key);
    return value === null || value === undefined ? fallback : value;
  } catch {
    return fallback;
  }
}

export function writeSetting(key, value) {
  try {
    globalThis.localStorage?.setItem(key, String(value));
  } catch {
    /* ignored */
  }
}

export function removeSetting(key) {
  try {
    globalThis.localStorage?.removeItem(key);
  } catch {
    /* ignored */
  }
}
