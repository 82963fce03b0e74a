// The Settings page, the Keyboard Shortcuts panel, the texting set-up and
// (on macOS) the Input Monitoring prompt.
import './settings.css';
import { register } from '../core/registry.js';
import { panelKey, switchPanel } from '../shell/panels.js';
import { settingsPanelMarkup, loadSettingsPanel } from './page.js';
import { shortcutsPanelMarkup, openInputMonitoringSettings, offerInputMonitoringPrompt } from './shortcuts.js';
import { installDesktopUpdate } from './update-row.js';
import { toggleFinderAction } from './integration.js';
import { phoneHandlers } from './phone-card.js';
import { emailHandlers } from './email-card.js';
import { openTextCorvaneSetup } from './text-setup.js';
import { settingsStore } from './store.js';

export function showSettings() {
  switchPanel('settings');
}

register({
  name: 'settings',
  handlers: {
    showSettings,
    installDesktopUpdate,
    toggleFinderAction,
    openInputMonitoringSettings,
    openTextCorvaneSetup,
    ...phoneHandlers,
    ...emailHandlers,
  },
  panels: {
    settings: { render: settingsPanelMarkup, load: loadSettingsPanel },
    shortcuts: { render: shortcutsPanelMarkup },
  },
  keys: [panelKey(',', 'settings')],
  hooks: {
    appScreen: offerInputMonitoringPrompt,
    // The numbers and addresses in flight belonged to that account.
    signedOut: () => settingsStore.reset(),
  },
});

export { openTextCorvaneSetup, settingsStore };
