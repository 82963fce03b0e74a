// The three screens: loading, sign-in and the signed-in application.
import { runHooks } from '../core/registry.js';
import { cancelSessionRefresh, scheduleSessionRefresh, wireTokenRecheck } from './session.js';
import { stopSignedInServices } from './services.js';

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
  stopSignedInServices();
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
  // The features dress the app screen; each wires its own listeners once.
  runHooks('appScreen');
}
