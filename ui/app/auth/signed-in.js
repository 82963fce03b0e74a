// The one road into the signed-in app, shared by a fresh sign-in and a
// restored session: services in their order, the app screen, the start-up
// panel, then the features' signed-in hooks.
import { hooks, runHooks } from '../core/registry.js';
import { startSignedInServices } from './services.js';
import { showAppScreen } from './screens.js';
import { enterStartupPanel } from './startup-panel.js';

// ctx: {fresh, restored}.
export function enterSignedIn(ctx) {
  startSignedInServices(ctx);
  showAppScreen();
  enterStartupPanel();
  runHooks('signedIn', ctx);
}

// The features' check of a session: the agent list, whose auth failure
// means the stored session is no longer good.
export async function checkSession() {
  for (const check of hooks('sessionCheck')) await check();
}
