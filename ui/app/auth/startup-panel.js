// The panel the app screen opens with: the one a feature names (the user's
// start-up choice), else the chat.
import { callHandler, hooks } from '../core/registry.js';

export const DEFAULT_STARTUP_PANEL = 'quickChat';

export function readStartupPanel() {
  for (const named of hooks('startupPanel')) {
    try {
      const value = named();
      if (typeof value === 'string' && value) return value;
    } catch {
      /* the default stands */
    }
  }
  return DEFAULT_STARTUP_PANEL;
}

export function enterStartupPanel() {
  // The shell's panel switch, through the registry: the shell sits above.
  callHandler('switchPanel', readStartupPanel());
}
