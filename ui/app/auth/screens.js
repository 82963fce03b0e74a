// The three screens: loading, sign-in and the signed-in application.
import { pageState } from '../core/state.js';
import { callFeatureQuietly } from '../core/features.js';
import { cancelSessionRefresh, scheduleSessionRefresh, wireTokenRecheck } from './session.js';
import { stopPolls, stopStreams, disableActivityFeed, stopUpdateDotTimer } from './services.js';

let watchdogTimer = null;

export function armWatchdog(ms, onFire) {
  disarmWatchdog();
  watchdogTimer = setTimeout(() => {
    watchdogTimer = null;
    onFire();
  }, ms);
}

export function disarmWatchdog() {
  if (watchdogTimer !== null) clearTimeout(watchdogTimer);
  watchdogTimer = null;
}

function setDisplay(id, value) {
  const el = document.getElementById(id);
  if (el) el.style.display = value;
}

export function showAuthScreen() {
  console.log('[BF] showAuthScreen called');
  disarmWatchdog();
  cancelSessionRefresh();
  stopPolls();
  stopStreams();
  disableActivityFeed();
  stopUpdateDotTimer();
  setDisplay('loading', 'none');
  setDisplay('auth-screen', 'flex');
  setDisplay('app-screen', 'none');
}

let appScreenWired = false;

export function showAppScreen() {
  disarmWatchdog();
  if (!appScreenWired) {
    appScreenWired = true;
    wireTokenRecheck();
  }
  scheduleSessionRefresh();
  setDisplay('loading', 'none');
  setDisplay('auth-screen', 'none');
  setDisplay('app-screen', 'block');
  // The features that dress the app screen; each one wires its own listeners
  // once per page life.
  callFeatureQuietly('applyStoredTheme');
  callFeatureQuietly('reconcileTheme');
  callFeatureQuietly('applyChatFontScale');
  callFeatureQuietly('setupSidebar');
  callFeatureQuietly('startChatHistory');
  if (pageState.appInfo?.platform === 'macos') callFeatureQuietly('offerInputMonitoringPrompt');
}
