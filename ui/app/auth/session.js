// The desktop session: the record in the protected store, single-flight
// refresh, the refresh timer and the focus/visibility re-check, sign-out.
import {
  invoke, errorText, secureStoreGet, secureStoreSet, secureStoreDelete,
} from '../bridge.js';
import { pageState } from '../core/state.js';
import { readSetting, removeSetting } from '../core/storage.js';
import { showToast } from '../core/toast.js';
import { trackEvent } from '../core/analytics.js';
import { setSessionRefresh } from '../core/proxy.js';
import { showAuthScreen, watchScreensForSession } from './screens.js';
import { stopSignedInServices } from './services.js';
import { runHooks } from '../core/registry.js';

export const SESSION_KEY = 'bf_desktop_auth_v2';
export const REFRESH_LEAD_MS = 60_000;
const MIN_REFRESH_DELAY_MS = 5_000;
const MAX_REFRESH_DELAY_MS = 43_200_000;

export class SessionExpiredError extends Error {
  constructor(message) {
    super(message);
    this.name = 'SessionExpiredError';
  }
}

export class TransientRefreshError extends Error {
  constructor(message) {
    super(message);
    this.name = 'TransientRefreshError';
  }
}

let refreshInFlight = null;
let refreshTimer = null;
let fatalNoticeGiven = false;

export function hasSession() {
  return Boolean(pageState.token && pageState.refreshToken);
}

// An expiry text from the service as epoch milliseconds, or null.
export function parseExpiry(text) {
  if (typeof text !== 'string' || !text) return null;
  const ms = Date.parse(text);
  return Number.isNaN(ms) ? null : ms;
}

export function clearFatalNotice() {
  fatalNoticeGiven = false;
}

// --- The stored record ---------------------------------------------------

// Store writes are chained so that a later removal never loses a race
// against an earlier write.
let storeQueue = Promise.resolve();
function queueStore(op) {
  storeQueue = storeQueue.then(op).catch((e) => {
    console.warn('[BF] Session store operation failed:', errorText(e));
  });
  return storeQueue;
}

// Writes the session record; only while both tokens are held.
export function persistSession() {
  if (!hasSession()) return storeQueue;
  const record = {
    v: 3,
    accessToken: pageState.token,
    refreshToken: pageState.refreshToken,
    accessTokenExpiresAt: pageState.accessTokenExpiresAt ?? null,
    refreshTokenExpiresAt: pageState.refreshTokenExpiresAt ?? null,
    user: { email: pageState.user ?? null },
  };
  const text = JSON.stringify(record);
  return queueStore(() => secureStoreSet(SESSION_KEY, text));
}

export function removeStoredSession() {
  removeSetting(SESSION_KEY);
  return queueStore(() => secureStoreDelete(SESSION_KEY));
}

// Reads the session record text from the protected store. A record that an
// earlier version left in plain local storage is moved there and deleted
// from local storage. Returns the parsed record or null; an unreadable
// record throws.
export async function readStoredSession() {
  await storeQueue;
  let text = null;
  let storeError = null;
  try {
    text = await secureStoreGet(SESSION_KEY);
  } catch (e) {
    storeError = e;
  }
  const legacy = readSetting(SESSION_KEY);
  if (legacy !== null) {
    removeSetting(SESSION_KEY);
    if (text === null) {
      text = legacy;
      await queueStore(() => secureStoreSet(SESSION_KEY, legacy));
    }
  }
  if (text === null) {
    if (storeError !== null) throw new Error(errorText(storeError));
    return null;
  }
  return JSON.parse(text);
}

// --- Refresh ---------------------------------------------------------------

// Tells a lost session from a passing failure by the refresh command's text.
// A failure to reach the service or a server-side (5xx) failure is passing,
// whatever words the transport or the server's page happens to contain.
export function classifyRefreshFailure(reason) {
  const text = errorText(reason);
  if (/^network error/i.test(text)) return new TransientRefreshError(text);
  const status = /HTTP (\d{3})/.exec(text);
  if (status && Number(status[1]) >= 500) return new TransientRefreshError(text);
  if (/HTTP 40[0-3]/i.test(text) || /not_authenticated|unauthorized|invalid|revoked|expired/i.test(text)) {
    return new SessionExpiredError(text || 'Desktop session expired');
  }
  return new TransientRefreshError(text || 'Network error during refresh');
}

async function runRefresh() {
  if (!pageState.refreshToken) throw new SessionExpiredError('No refresh token');
  let result;
  try {
    result = await invoke('desktop_auth_refresh', { refreshToken: pageState.refreshToken });
  } catch (reason) {
    throw classifyRefreshFailure(reason);
  }
  if (!result || !result.access_token || !result.refresh_token) {
    throw new SessionExpiredError('Refresh returned no tokens');
  }
  pageState.token = result.access_token;
  pageState.refreshToken = result.refresh_token;
  pageState.accessTokenExpiresAt = parseExpiry(result.expires_at);
  pageState.refreshTokenExpiresAt = parseExpiry(result.refresh_expires_at);
  persistSession();
  invoke('save_session', { token: pageState.token, user: pageState.user || '' }).catch(() => {});
  fatalNoticeGiven = false;
  scheduleSessionRefresh();
  return pageState.token;
}

async function onFatalRefresh() {
  if (fatalNoticeGiven) return;
  fatalNoticeGiven = true;
  showToast('Session expired — please sign in again', 'error');
  try {
    await handleSignOut();
  } catch (e) {
    console.error('[BF] Sign-out after an expired session failed:', e);
    removeStoredSession();
    endSessionLocally();
    showAuthScreen();
  }
}

// Refreshes the access token; every concurrent caller shares one refresh.
// Resolves with the new access token; rejects with SessionExpiredError or
// TransientRefreshError.
export function refreshSession() {
  if (refreshInFlight) return refreshInFlight;
  refreshInFlight = (async () => {
    try {
      return await runRefresh();
    } catch (error) {
      if (error instanceof SessionExpiredError) await onFatalRefresh();
      throw error;
    } finally {
      refreshInFlight = null;
    }
  })();
  return refreshInFlight;
}

function accessTokenDue(now = Date.now()) {
  return now >= Number(pageState.accessTokenExpiresAt || 0) - REFRESH_LEAD_MS;
}

// Resolves once the access token has more than a minute left, after one
// refresh attempt when needed; never fails.
export async function ensureFreshSession() {
  if (!hasSession() || !accessTokenDue()) return;
  try {
    await refreshSession();
  } catch {
    /* the caller goes on; the refresh reported what it must */
  }
}

export function refreshDelayMs(expiresAt, now = Date.now()) {
  const left = Number(expiresAt || 0) - now;
  return Math.min(MAX_REFRESH_DELAY_MS, Math.max(MIN_REFRESH_DELAY_MS, Math.floor(0.65 * left)));
}

export function cancelSessionRefresh() {
  if (refreshTimer !== null) clearTimeout(refreshTimer);
  refreshTimer = null;
}

export function scheduleSessionRefresh() {
  cancelSessionRefresh();
  if (!hasSession()) return;
  refreshTimer = setTimeout(() => {
    refreshTimer = null;
    refreshSession().catch(() => {});
  }, refreshDelayMs(pageState.accessTokenExpiresAt));
}

let recheckWired = false;

// Refreshes a due token when the page becomes visible or the window gains
// focus. Wired once per page life.
export function wireTokenRecheck() {
  if (recheckWired) return;
  recheckWired = true;
  const recheck = () => {
    if (hasSession() && accessTokenDue()) refreshSession().catch(() => {});
  };
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') recheck();
  });
  window.addEventListener('focus', recheck);
}

watchScreensForSession({
  authScreen: cancelSessionRefresh,
  appScreen() {
    wireTokenRecheck();
    scheduleSessionRefresh();
  },
});
// The pass-through wrappers retry an auth failure after this refresh.
setSessionRefresh(refreshSession);

// --- Ending the session ------------------------------------------------------

// Forgets the session in the page and ends it on the native side as well, so
// no later command runs with a token the page no longer holds.
export function endSessionLocally() {
  cancelSessionRefresh();
  pageState.token = null;
  pageState.refreshToken = null;
  pageState.accessTokenExpiresAt = null;
  pageState.refreshTokenExpiresAt = null;
  pageState.user = null;
  invoke('clear_session', {}).catch(() => {});
}

export async function handleSignOut() {
  trackEvent('desktop_signed_out', {});
  if (pageState.refreshToken) {
    try {
      await invoke('desktop_auth_logout', { refreshToken: pageState.refreshToken });
    } catch {
      /* offline or refused: the page signs out all the same */
    }
  }
  removeStoredSession();
  cancelSessionRefresh();
  stopSignedInServices();
  runHooks('signedOut');
  endSessionLocally();
  showAuthScreen();
}
