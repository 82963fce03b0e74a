// Colour arithmetic of the theme: hex parsing, channel mixing, lightness,
// the three derived tokens and a whole palette from five basic colours.
// Pure functions, tested as tables.

// "#abc", "abc", "#AABBCC" or "aabbcc" -> "#aabbcc"; anything else -> null.
export function normalizeHex(value) {
  if (typeof value !== 'string') return null;
  const m = /^#?([0-9a-fA-F]{3}|[0-9a-fA-F]{6})$/.exec(value.trim());
  if (!m) return null;
  let digits = m[1].toLowerCase();
  if (digits.length === 3) digits = [...digits].map((d) => d + d).join('');
  return `#${digits}`;
}

function channels(hex) {
  const n = normalizeHex(hex);
  if (!n) return null;
  return [1, 3, 5].map((i) => parseInt(n.slice(i, i + 2), 16));
}

const clampByte = (v) => Math.min(255, Math.max(0, Math.round(v)));
const hexByte = (v) => clampByte(v).toString(16).padStart(2, '0');

// Each channel a + (b - a) * f, rounded and clamped; null when either
// colour is invalid.
export function mixColors(a, b, f) {
  const ca = channels(a);
  const cb = channels(b);
  if (!ca || !cb || !Number.isFinite(f)) return null;
  return `#${ca.map((x, i) => hexByte(x + (cb[i] - x) * f)).join('')}`;
}

export function luminance(hex) {
  const c = channels(hex);
  if (!c) return null;
  return (0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]) / 255;
}

export const isLightColor = (hex) => (luminance(hex) ?? 0) > 0.5;

// "light" or "dark" for a background colour; null when it is not a hex colour.
export function colorSchemeFor(background) {
  const l = luminance(background);
  if (l === null) return null;
  return l > 0.5 ? 'light' : 'dark';
}

const STATUS_ON_LIGHT = { '--success': '#16a34a', '--warning': '#f59e0b', '--error': '#ef4444' };
const STATUS_ON_DARK = { '--success': '#22c55e', '--warning': '#f59e0b', '--error': '#ef4444' };

// The status colours that read well on this background.
export const statusColorsFor = (background) => ({ ...(isLightColor(background) ? STATUS_ON_LIGHT : STATUS_ON_DARK) });

// The tokens the page derives from a palette, each only when both of its
// inputs are there.
export function derivedTokens(vars) {
  const v = vars || {};
  const out = {};
  const put = (token, a, b, f) => {
    if (!v[a] || !v[b]) return;
    const mixed = mixColors(v[a], v[b], f);
    if (mixed) out[token] = mixed;
  };
  put('--surface-3', '--bg-tertiary', '--text-primary', 0.08);
  put('--text-subtle', '--text-secondary', '--bg-primary', 0.35);
  put('--border-light', '--border', '--bg-primary', 0.4);
  return out;
}

// The basic colours the custom editor shows, and the advanced ones it
// derives unless set by hand.
export const BASIC_COLOR_ROWS = [
  ['--bg-primary', 'Background'],
  ['--bg-secondary', 'Surface'],
  ['--text-primary', 'Text'],
  ['--accent', 'Accent'],
  ['--border', 'Border'],
];
export const ADVANCED_COLOR_ROWS = [
  ['--bg-tertiary', 'Surface (raised)'],
  ['--text-secondary', 'Text (secondary)'],
  ['--accent-hover', 'Accent (hover)'],
];
export const isAdvancedColor = (name) => ADVANCED_COLOR_ROWS.some(([v]) => v === name);
export const isEditorColor = (name) => isAdvancedColor(name) || BASIC_COLOR_ROWS.some(([v]) => v === name);

// A whole custom palette from the five basic colours and the advanced
// colours the user set by hand.
export function derivePalette(basic, overrides = {}) {
  const b = basic;
  const o = overrides || {};
  return {
    '--bg-primary': b['--bg-primary'],
    '--bg-secondary': b['--bg-secondary'],
    '--text-primary': b['--text-primary'],
    '--accent': b['--accent'],
    '--border': b['--border'],
    '--bg-tertiary': o['--bg-tertiary'] || mixColors(b['--bg-secondary'], b['--text-primary'], 0.06),
    '--text-secondary': o['--text-secondary'] || mixColors(b['--text-primary'], b['--bg-primary'], 0.5),
    '--accent-hover': o['--accent-hover'] || mixColors(b['--accent'], '#000000', 0.15),
    ...statusColorsFor(b['--bg-primary']),
  };
}

// rgb()/rgba() with plain numbers (the soft spark colours are written so).
const RGB_FUNCTION = /^rgba?\(\s*\d{1,3}\s*,\s*\d{1,3}\s*,\s*\d{1,3}\s*(,\s*(0|1|0?\.\d+|\d{1,3}%)\s*)?\)$/i;

// A colour value safe to paint: a hex colour (normalised) or a numeric
// rgb()/rgba(); anything else (names, url(...), text with ";") is null, so
// a value from the service can never make the page fetch or restyle more
// than one colour.
export function safeColor(value) {
  const hex = normalizeHex(value);
  if (hex) return hex;
  if (typeof value === 'string' && RGB_FUNCTION.test(value.trim())) return value.trim();
  return null;
}

// Only the members of a palette that are valid colours. Colours from the
// service or the cache go through this before they paint.
export function validColors(vars) {
  const out = {};
  if (!vars || typeof vars !== 'object' || Array.isArray(vars)) return out;
  for (const [name, value] of Object.entries(vars)) {
    const color = safeColor(value);
    if (color) out[name] = color;
  }
  return out;
}
