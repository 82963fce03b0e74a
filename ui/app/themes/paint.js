// Painting a theme on the page: the root element's data-theme and colour
// tokens, the base font, the header's theme button, and the local cache the
// pre-paint script reads at the next start.
import { readSetting, writeSetting } from '../core/storage.js';
import {
  DERIVED_TOKENS, THEME_MODES, THEME_WEB_TO_DESKTOP, displayStackFor, fontById, isThemeMode,
} from '../../lib/theme-presets/index.js';
import { colorSchemeFor, derivedTokens, validColors } from './colors.js';
import { cachedForm, configColors, normalizeConfig, presetColorsFrom } from './config.js';
import { themeStore } from './store.js';

const root = () => document.documentElement;

export function prefersLight() {
  try {
    return Boolean(globalThis.matchMedia?.('(prefers-color-scheme: light)').matches);
  } catch {
    return false;
  }
}

// `cv_theme`: "auto", "light" or "dark"; anything else reads as "auto".
export function storedThemeMode() {
  const mode = readSetting('cv_theme');
  return THEME_MODES.includes(mode) ? mode : 'auto';
}

export function readCachedThemeConfig() {
  const text = readSetting('cv_theme_config');
  if (!text) return null;
  try {
    return normalizeConfig(JSON.parse(text));
  } catch {
    return null;
  }
}

export const presetColors = (preset) => presetColorsFrom(themeStore.get().presets, preset, prefersLight());

export function cacheThemeConfig(config) {
  writeSetting('cv_theme_config', JSON.stringify(cachedForm(config, themeStore.get().presets, prefersLight())));
}

const capitalised = (mode) => mode.charAt(0).toUpperCase() + mode.slice(1);
const MODE_ICONS = { light: 'bi-sun', dark: 'bi-moon-stars', auto: 'bi-circle-half' };

function renderThemeToggle(mode) {
  const button = document.getElementById('theme-toggle');
  if (!button) return;
  const label = `Theme: ${capitalised(mode)}`;
  button.title = `${label} — click to change`;
  button.setAttribute('aria-label', label);
  const icon = button.querySelector('i') || button.appendChild(document.createElement('i'));
  icon.className = `bi ${MODE_ICONS[mode]}`;
}

const PAINTED_TOKENS = [...THEME_WEB_TO_DESKTOP.map(([, token]) => token), ...DERIVED_TOKENS];

// Paints a configuration. A mode sets data-theme (the stylesheet does the
// rest); a palette sets the mapped tokens it has valid colours for and the
// derived ones, leaving data-theme as it is.
export function applyTheme(config) {
  const el = root();
  for (const token of PAINTED_TOKENS) el.style.removeProperty(token);
  el.style.removeProperty('color-scheme');
  const preset = config?.preset;
  if (!preset || isThemeMode(preset)) {
    const mode = preset || storedThemeMode();
    el.setAttribute('data-theme', mode);
    renderThemeToggle(mode);
    return;
  }
  const colors = validColors(configColors(config, themeStore.get().presets, prefersLight()));
  for (const [variable, token] of THEME_WEB_TO_DESKTOP) {
    if (colors[variable]) el.style.setProperty(token, colors[variable]);
  }
  for (const [token, value] of Object.entries(derivedTokens(colors))) el.style.setProperty(token, value);
  // Form controls and scroll bars follow the palette's background, not the mode beneath it.
  const scheme = colorSchemeFor(colors['--bg-primary']);
  if (scheme) el.style.setProperty('color-scheme', scheme);
  // The header button names the mode the cycle goes on from.
  renderThemeToggle(storedThemeMode());
}

export function applyBaseFont(id) {
  const el = root();
  el.style.setProperty('--app-font', fontById(id).stack);
  el.style.setProperty('--app-font-display', displayStackFor(id));
}
