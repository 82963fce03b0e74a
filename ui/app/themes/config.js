// Theme configurations as data: reading one from the service or the cache,
// the colours a preset stands for, and what is cached and saved. Pure.
import { DEFAULT_FONT_ID, THEME_MODES, isKnownFont, isThemeMode } from '../../lib/theme-presets/index.js';
import { validColors } from './colors.js';

// {preset, vars?, base_font?} from whatever the service or the cache holds;
// null when it is not a configuration at all.
export function normalizeConfig(raw) {
  if (!raw || typeof raw !== 'object' || Array.isArray(raw)) return null;
  if (typeof raw.preset !== 'string' || !raw.preset) return null;
  const config = { preset: raw.preset };
  if (raw.vars && typeof raw.vars === 'object' && !Array.isArray(raw.vars)) config.vars = validColors(raw.vars);
  if (typeof raw.base_font === 'string' && raw.base_font) config.base_font = raw.base_font;
  return config;
}

// The font a configuration names; unknown or absent is the default.
export const configFont = (config) => (isKnownFont(config?.base_font) ? config.base_font : DEFAULT_FONT_ID);

// The colours of a preset: "auto" is the service's "light" or "dark" by the
// system's preference; a missing preset has none (null).
export function presetColorsFrom(presets, preset, prefersLight) {
  const id = preset === 'auto' ? (prefersLight ? 'light' : 'dark') : preset;
  const vars = presets && Object.prototype.hasOwnProperty.call(presets, id) ? presets[id] : null;
  return vars && typeof vars === 'object' ? { ...vars } : null;
}

// The colours a configuration shows: its own for "custom", else its preset's.
export function configColors(config, presets, prefersLight) {
  if (config.preset === 'custom') return { ...(config.vars || {}) };
  return presetColorsFrom(presets, config.preset, prefersLight) || {};
}

// What goes to the service: {preset, vars (custom only), base_font (unless
// the default)}.
export function saveBody(preset, vars, font) {
  const body = { preset };
  if (preset === 'custom') body.vars = { ...vars };
  if (font && font !== DEFAULT_FONT_ID) body.base_font = font;
  return body;
}

// What is cached for the pre-paint script: a palette preset with its colours
// (a service preset's too, so it paints before the presets arrive); a mode
// as it stands.
export function cachedForm(config, presets, prefersLight) {
  if (isThemeMode(config.preset)) return config;
  const out = { preset: config.preset };
  const vars = config.preset === 'custom' ? config.vars : presetColorsFrom(presets, config.preset, prefersLight);
  if (vars) out.vars = vars;
  if (config.base_font) out.base_font = config.base_font;
  return out;
}

// A palette is what the user would lose if a mode replaced it.
export const isPalette = (config) => Boolean(config && !isThemeMode(config.preset));

// The presets answer: presets by id (their colours validated) and the menu.
export function readPresetsAnswer(json) {
  const presets = {};
  const raw = json?.presets;
  if (raw && typeof raw === 'object' && !Array.isArray(raw)) {
    for (const [id, vars] of Object.entries(raw)) presets[id] = validColors(vars);
  }
  const order = Array.isArray(json?.order)
    ? json.order
      .map((o) => (typeof o === 'string' ? { id: o, label: o } : o))
      .filter((o) => o && typeof o.id === 'string' && o.id)
      .map((o) => ({ id: o.id, label: typeof o.label === 'string' && o.label ? o.label : o.id }))
    : [];
  return { presets, order };
}

// The next mode of the header's cycle.
export function nextMode(mode) {
  return THEME_MODES[(THEME_MODES.indexOf(mode) + 1) % THEME_MODES.length];
}
