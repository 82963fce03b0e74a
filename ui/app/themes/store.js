// themeStore: the theme as the page knows it.
import { createStore } from '../core/store.js';
import { DEFAULT_FONT_ID } from '../../lib/theme-presets/index.js';

export const initialThemeState = () => ({
  presets: {}, // service presets by id: {variable: colour}
  order: [], // the preset menu: [{id, label}]
  saved: null, // the configuration the service holds, or null
  savedKnown: false, // whether `saved` came from the service this session
  preset: 'auto',
  vars: {}, // the colours being shown
  advOverrides: {}, // advanced colours set by hand in the custom editor
  font: DEFAULT_FONT_ID,
});

export const themeStore = createStore(initialThemeState());
