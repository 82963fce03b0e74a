// The panel the app screen opens with.
import { readSetting } from '../core/storage.js';
import { switchPanel } from '../shell/panels.js';

export const STARTUP_PANELS = ['quickChat', 'agents', 'inbox', 'tasks', 'pages', 'files'];

export function readStartupPanel() {
  const value = readSetting('cv_startup_panel');
  return STARTUP_PANELS.includes(value) ? value : 'quickChat';
}

export function enterStartupPanel() {
  switchPanel(readStartupPanel());
}
