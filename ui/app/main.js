// The application script: evaluated once per page life.
import 'bootstrap-icons/font/bootstrap-icons.css';
import '../styles/app.css';

import { getCurrentDeepLinks } from './bridge.js';
import { openExternalUrl } from './core/external.js';
import { openGenericConfirm, executeConfirmAction, closeModal, wireOverlayBackdrops } from './core/modal.js';
import { registerHandlers, publishHandlers } from './core/handlers.js';
import { switchPanel } from './shell/panels.js';
import { onKeyDown } from './shell/keys.js';
import { wireClicks } from './shell/clicks.js';
import { startTicker } from './shell/ticker.js';
import { subscribeToNativeEvents } from './shell/events.js';
import { wireDragRegion } from './shell/drag.js';
import { routeDeepLinks } from './auth/deep-links.js';
import { startBrowserAuth } from './auth/browser-auth.js';
import { handleSignOut } from './auth/session.js';
import { startApp } from './auth/bootstrap.js';
import './agents/store.js';

function confirmSignOut() {
  openGenericConfirm('Sign Out?', 'Are you sure you want to sign out?', () => handleSignOut());
}

subscribeToNativeEvents();

getCurrentDeepLinks().then(routeDeepLinks).catch(() => {});

document.addEventListener('keydown', onKeyDown);
wireClicks();
wireOverlayBackdrops();
wireDragRegion();
startTicker();

registerHandlers({
  switchPanel,
  openExternalUrl,
  openGenericConfirm,
  executeConfirmAction,
  closeModal,
  startBrowserAuth,
  handleSignOut,
  confirmSignOut,
});
publishHandlers(window);

startApp();
