// The application script: evaluated once per page life.
import 'bootstrap-icons/font/bootstrap-icons.css';
import '../styles/app.css';

import { getCurrentDeepLinks } from './bridge.js';
import { publishHandlers } from './core/registry.js';
import { wireOverlayBackdrops } from './core/modal.js';
import { wireKeyActivation } from './core/key-activation.js';
import { wireMenuKeys } from './core/menu-keys.js';
import { onKeyDown } from './shell/keys.js';
import { startDialogs } from './core/dialog.js';
import { wireClicks } from './shell/clicks.js';
import { startTicker } from './shell/ticker.js';
import { subscribeToNativeEvents } from './shell/events.js';
import { wireDragRegion } from './shell/drag.js';
import { routeDeepLinks } from './auth/deep-links.js';
import { startApp } from './auth/bootstrap.js';
import './shell/feature.js';
import './features.js';

subscribeToNativeEvents();
publishHandlers(window);

getCurrentDeepLinks().then(routeDeepLinks).catch(() => {});

wireKeyActivation();
wireMenuKeys();
document.addEventListener('keydown', onKeyDown);
wireClicks();
wireOverlayBackdrops();
startDialogs();
wireDragRegion();
startTicker();

startApp();
