// Themes, fonts, advanced settings and the start-up panel: how the page
// looks, kept in step between local storage, the page and the service.
import './themes.css';
import { register } from '../core/registry.js';
import { themeStore } from './store.js';
import {
  applyStoredTheme, cycleTheme, discardTheme, editColor, reconcileTheme, saveTheme, selectFont, selectPreset,
} from './sync.js';
import { readColorInput } from './theme-section.js';
import { fontMenuCloser } from './font-picker.js';
import { cvDesktopAdvancedSave, cvDesktopToggleModelCost } from './advanced.js';
import { readStartupPanel, setStartupPanel } from './startup.js';

register({
  name: 'themes',
  handlers: {
    cycleTheme,
    cvDesktopThemeSelect: (id) => selectPreset(id),
    cvDesktopThemeColorEdit: (variable, value) => editColor(variable, value, readColorInput),
    cvDesktopFontSelect: (id) => selectFont(id),
    cvDesktopThemeSave: () => saveTheme(),
    cvDesktopThemeDiscard: () => discardTheme(),
    cvDesktopAdvancedSave,
    cvDesktopToggleModelCost,
    setStartupPanel,
  },
  closers: [fontMenuCloser],
  hooks: {
    startupPanel: readStartupPanel,
    appScreen() {
      applyStoredTheme();
      reconcileTheme();
    },
    // What the service held belonged to that account.
    signedOut() {
      themeStore.set({ saved: null, savedKnown: false });
    },
  },
});

export { themeStore };
export { applyStoredTheme, reconcileTheme };
export { applyTheme, applyBaseFont, readCachedThemeConfig, storedThemeMode } from './paint.js';
export { themeSectionMarkup, wireThemeSection } from './theme-section.js';
export { advancedSectionMarkup, loadAdvancedSettings } from './advanced.js';
export { readStartupPanel, startupSelectMarkup, STARTUP_PANELS, STARTUP_PANEL_MENU } from './startup.js';
