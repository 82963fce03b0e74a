// Start-up: from the loading screen to the sign-in screen or the app.
import { invoke } from '../bridge.js';
import { pageState } from '../core/state.js';
import { trackEvent } from '../core/analytics.js';
import { runHooks } from '../core/registry.js';
import { isAuthFailure } from '../core/text.js';
import {
  SessionExpiredError, REFRESH_LEAD_MS, endSessionLocally, readStoredSession, refreshSession,
} from './session.js';
import { stopSignedInServices } from './services.js';
import { checkSession, enterSignedIn } from './signed-in.js';
import { armWatchdog, showAuthScreen } from './screens.js';
import { servicePlatform } from './identity.js';

export const STARTUP_WATCHDOG_MS = 5000;

async function loadAppInfo() {
  try {
    const info = await invoke('get_app_info', {});
    pageState.appInfo = info;
    if (info?.platform) document.documentElement.classList.add(`platform-${info.platform}`);
    document.querySelector('.status-dot')?.classList.add('live');
    const status = document.getElementById('conn-status');
    if (status) status.textContent = `v${info.version} · ${info.platform}`;
  } catch (e) {
    console.warn('[BF] get_app_info failed:', e);
  }
}

// Restores a stored session. Returns true when the app screen was shown,
// false when start-up ended on the sign-in screen; throws when the record
// could not be used.
async function restoreSession(record) {
  pageState.token = record.accessToken;
  pageState.refreshToken = record.refreshToken;
  pageState.accessTokenExpiresAt = Number(record.accessTokenExpiresAt) || 0;
  pageState.refreshTokenExpiresAt = Number(record.refreshTokenExpiresAt) || 0;
  pageState.user = record.user?.email ?? null;
  await invoke('save_session', { token: pageState.token, user: pageState.user || '' });

  if (Date.now() >= pageState.accessTokenExpiresAt - REFRESH_LEAD_MS) {
    try {
      await refreshSession();
    } catch (e) {
      if (e instanceof SessionExpiredError) {
        showAuthScreen();
        return false;
      }
      console.warn('[BF] Boot refresh failed transiently, continuing:', e);
    }
  }

  try {
    await checkSession();
  } catch (e) {
    if (e instanceof SessionExpiredError || isAuthFailure(e)) {
      console.log('[BF] Boot: session expired, showing auth screen');
      endSessionLocally();
      showAuthScreen();
      return false;
    }
    console.warn('[BF] Boot: agent list failed, continuing:', e);
  }

  trackEvent('desktop_app_opened', { version: pageState.appInfo?.version, platform: servicePlatform(), restored: true });
  enterSignedIn({ fresh: false, restored: true });
  return true;
}

export async function bootstrapApp() {
  console.log('[BF] bootstrapApp starting…');
  // The app's info and the stored session are independent reads: both are
  // asked at once, and the session is looked at once the info is in.
  const stored = readStoredSession().then((record) => ({ record }), (error) => ({ error }));
  await loadAppInfo();
  runHooks('boot');
  try {
    const { record, error } = await stored;
    if (error) throw error;
    if (record && typeof record === 'object' && record.accessToken && record.refreshToken) {
      await restoreSession(record);
      return;
    }
  } catch (e) {
    console.error('[BF] ✗ Could not restore stored auth:', e);
    // A half-restored session must not stay behind on the native side.
    if (pageState.token) endSessionLocally();
  }
  stopSignedInServices();
  console.log('[BF] Showing auth screen (no stored session or load failed)');
  showAuthScreen();
}

// Runs start-up with its watchdog once the document is ready.
export function startApp() {
  const run = () => {
    armWatchdog(STARTUP_WATCHDOG_MS, () => {
      console.warn('[BF] Startup watchdog fired, forcing auth screen');
      showAuthScreen();
    });
    bootstrapApp().catch((e) => {
      console.error('[BF] bootstrapApp unhandled error:', e);
      showAuthScreen();
    });
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', run, { once: true });
  else run();
}
