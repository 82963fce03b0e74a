// The theme's fixed data: how the service's colour variables paint the
// page's tokens, the three modes, and the selectable base fonts. Pure data
// and lookups, no DOM.
//
// The pre-paint script in index.html runs before any module loads, so it
// carries copies of THEME_WEB_TO_DESKTOP and of the font labels; a unit test
// keeps the copies in step with this file.

// The service's theme variables and the page's colour tokens they paint.
export const THEME_WEB_TO_DESKTOP = [
  ['--bg-primary', '--bg'],
  ['--bg-secondary', '--surface'],
  ['--bg-tertiary', '--surface-2'],
  ['--text-primary', '--text'],
  ['--text-secondary', '--text-muted'],
  ['--accent', '--accent'],
  ['--accent-hover', '--accent-hover'],
  ['--border', '--border'],
  ['--success', '--success'],
  ['--warning', '--warn'],
  ['--error', '--danger'],
  ['--spark', '--spark'],
  ['--spark-soft', '--spark-soft'],
];

// Tokens computed from a palette rather than taken from it.
export const DERIVED_TOKENS = ['--surface-3', '--text-subtle', '--border-light'];

export const THEME_MODES = ['auto', 'light', 'dark'];

export const isThemeMode = (preset) => THEME_MODES.includes(preset);

// The preset menu when the service's list is not there.
export const MODE_MENU = [
  { id: 'auto', label: 'System (Auto)' },
  { id: 'light', label: 'Light' },
  { id: 'dark', label: 'Dark' },
];

const SERIF = [
  'Alice', 'Antic Didone', 'Arvo', 'Baskervville', 'Besley', 'Bitter', 'Cardo', 'Crimson Text', 'EB Garamond',
  'Esteban', 'Fenix', 'Fraunces', 'Gelasio', 'Gilda Display', 'Literata', 'Lora', 'Lustria', 'Manuale',
  'Merriweather', 'Montaga', 'Noto Serif', 'Ovo', 'Piazzolla', 'Playfair', 'Poly', 'Prata', 'Rufina', 'Scope One',
  'Spectral', 'Tinos', 'Unna',
];

const SANS_SERIF = [
  'Acme', 'Actor', 'Antic', 'Anybody', 'Archivo', 'Arimo', 'Arsenal', 'Blinker', 'Carme', 'Chivo', 'Coda',
  'Didact Gothic', 'Figtree', 'Instrument Sans', 'Inter', 'Jost', 'Karla', 'Lato', 'Magra', 'Mako', 'Manrope',
  'Marmelad', 'Metrophobic', 'Montserrat', 'Mulish', 'Murecho', 'Nobile', 'Numans', 'Nunito', 'Nunito Sans',
  'Overpass', 'Pathway Extreme', 'Public Sans', 'Raleway', 'Rethink Sans', 'Roboto', 'Rubik', 'Shanti',
  'Sofia Sans', 'Telex', 'Tenor Sans', 'Ubuntu', 'Varela',
];

export const DEFAULT_FONT_ID = 'instrument-sans';
export const DISPLAY_FONT_STACK = "'Krona One', sans-serif";
const DEFAULT_FONT_STACK = "'Instrument Sans', -apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif";

export const fontIdOf = (label) => label.toLowerCase().replace(/ /g, '-');

function fontEntry(label, generic) {
  const id = fontIdOf(label);
  return { id, label, stack: id === DEFAULT_FONT_ID ? DEFAULT_FONT_STACK : `'${label}', ${generic}` };
}

const byLabel = (a, b) => {
  const x = a.label.toLowerCase();
  const y = b.label.toLowerCase();
  return x < y ? -1 : x > y ? 1 : 0;
};

// The 74 selectable base fonts, in alphabetical order of label.
export const BASE_FONTS = Object.freeze(
  [...SERIF.map((l) => fontEntry(l, 'serif')), ...SANS_SERIF.map((l) => fontEntry(l, 'sans-serif'))]
    .sort(byLabel)
    .map((f) => Object.freeze(f)),
);

const FONTS_BY_ID = new Map(BASE_FONTS.map((f) => [f.id, f]));

export const isKnownFont = (id) => typeof id === 'string' && FONTS_BY_ID.has(id);

// The font for an id; an unknown or empty id is the default font.
export function fontById(id) {
  return FONTS_BY_ID.get(id) || FONTS_BY_ID.get(DEFAULT_FONT_ID);
}

// The face of wordmarks and headings: Krona One with the default base
// font, else the base font itself.
export function displayStackFor(id) {
  return isKnownFont(id) && id !== DEFAULT_FONT_ID ? fontById(id).stack : DISPLAY_FONT_STACK;
}

// Fonts whose label contains the trimmed, lower-cased query.
export function filterFonts(query) {
  const q = String(query ?? '').trim().toLowerCase();
  if (!q) return BASE_FONTS.slice();
  return BASE_FONTS.filter((f) => f.label.toLowerCase().includes(q));
}

// The one host whose style sheets may add faces to the page.
export const WEB_FONT_HOST = 'fonts.googleapis.com';

// A font style sheet address is used only when it is https on the web-font
// service's host; anything else (another host, plain http, a script URL)
// gives null.
export function safeFontSheetHref(href) {
  if (typeof href !== 'string' || !href) return null;
  let url;
  try {
    url = new URL(href);
  } catch {
    return null;
  }
  if (url.protocol !== 'https:' || url.hostname !== WEB_FONT_HOST || url.username || url.password || url.port) return null;
  return url.href;
}
