// The panel the app screen opens with: the one a feature names (the user's
// start-up choice), else the chat.
import { hooks, panel } from '../core/registry.js';
import { switchPanel } from '../shell/panels.js';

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
  switchPanel(readStartupPanel());
}
