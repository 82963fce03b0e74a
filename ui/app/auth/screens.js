// The three screens: loading, sign-in and the signed-in application.
import { runHooks } from '../core/registry.js';
import { stopSignedInServices } from './services.js';

let watchdogTimer = null;

// What the session does as the screens change (the session module sits above
// this one and hands it in): its refresh timer stops on the sign-in screen and
// keeps the token fresh on the app screen.
let sessionWatch = { authScreen() {}, appScreen() {} };

export function watchScreensForSession(watch) {
  sessionWatch = watch;
}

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
  sessionWatch.authScreen();
  stopSignedInServices();
  setDisplay('loading', 'none');
  setDisplay('auth-screen', 'flex');
  setDisplay('app-screen', 'none');
}

export function showAppScreen() {
  disarmWatchdog();
  sessionWatch.appScreen();
  setDisplay('loading', 'none');
  setDisplay('auth-screen', 'none');
  setDisplay('app-screen', 'block');
  // The features dress the app screen; each wires its own listeners once.
  runHooks('appScreen');
}
