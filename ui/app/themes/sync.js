// The theme kept in step between local storage, the page and the service:
// start-up painting, reconciling with the service, the header's cycle and
// the editor's actions (select, edit, font, save, discard).
import { themeRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { writeSetting } from '../core/storage.js';
import { DEFAULT_FONT_ID, isKnownFont, isThemeMode, safeFontSheetHref } from '../../lib/theme-presets/index.js';
import { derivePalette, isAdvancedColor, normalizeHex } from './colors.js';
import {
  configColors, configFont, isPalette, nextMode, normalizeConfig, readPresetsAnswer, saveBody,
} from './config.js';
import {
  applyBaseFont, applyTheme, cacheThemeConfig, prefersLight, presetColors, readCachedThemeConfig, storedThemeMode,
} from './paint.js';
import { themeStore } from './store.js';

// Counts the user's own changes, so an answer that arrives after one does
// not paint over it.
let localChanges = 0;
const touched = () => {
  localChanges += 1;
};

// The store takes a configuration as the thing shown (overrides cleared).
function takeConfig(config) {
  const { presets } = themeStore.get();
  themeStore.set({
    preset: config.preset,
    advOverrides: {},
    vars: configColors(config, presets, prefersLight()),
    font: configFont(config),
  });
}

// Each time the app screen shows: the cached configuration (else the stored
// mode) and its font, painted again before the service is asked.
export function applyStoredTheme() {
  const cached = readCachedThemeConfig();
  const config = cached || { preset: storedThemeMode() };
  // A cached service preset keeps its colours until the presets arrive.
  if (cached && !isThemeMode(cached.preset) && cached.preset !== 'custom' && cached.vars) {
    const { presets } = themeStore.get();
    if (!presets[cached.preset]) themeStore.set({ presets: { ...presets, [cached.preset]: cached.vars } });
  }
  takeConfig(config);
  applyTheme(config);
  applyBaseFont(themeStore.get().font);
}

function addFontSheet(href) {
  const safe = safeFontSheetHref(href);
  if (!safe || document.getElementById('cv-all-fonts')) return;
  const link = document.createElement('link');
  link.id = 'cv-all-fonts';
  link.rel = 'stylesheet';
  link.href = safe;
  document.head.appendChild(link);
}

export async function loadPresets() {
  try {
    const json = await themeRequest('GET', '/app/theme/presets');
    const { presets, order } = readPresetsAnswer(json);
    themeStore.set({ presets, order });
    addFontSheet(json?.allFontsHref);
  } catch (e) {
    console.warn('[BF] theme presets unavailable:', e?.message ?? e);
  }
}

let savedLoad = null;

// The configuration the service holds; one request at a time. Resolves true
// when the answer came.
export function loadSavedTheme() {
  if (savedLoad) return savedLoad;
  savedLoad = themeRequest('GET', '/app/settings/theme')
    .then((json) => {
      themeStore.set({ saved: normalizeConfig(json?.theme_config), savedKnown: true });
      return true;
    })
    .catch((e) => {
      console.warn('[BF] saved theme unavailable:', e?.message ?? e);
      return false;
    })
    .finally(() => {
      savedLoad = null;
    });
  return savedLoad;
}

async function savedKnownNow() {
  if (themeStore.get().savedKnown) return true;
  return loadSavedTheme();
}

// Brings the service's presets and saved theme; the saved theme wins over
// the cache. When the saved theme cannot be read, what is shown stays (the
// cache is not replaced by the bare mode).
export async function reconcileTheme() {
  const startedAt = localChanges;
  // Independent reads (neither ever rejects): asked for at once.
  const [, known] = await Promise.all([loadPresets(), loadSavedTheme()]);
  if (!known || localChanges !== startedAt) return;
  const config = themeStore.get().saved || { preset: storedThemeMode() };
  takeConfig(config);
  if (isThemeMode(config.preset)) writeSetting('cv_theme', config.preset);
  applyTheme(config);
  applyBaseFont(themeStore.get().font);
  cacheThemeConfig(config);
}

const fontPart = (font) => (font && font !== DEFAULT_FONT_ID ? { base_font: font } : {});

// Saves go to the service one after another: sent side by side (quick
// clicks on the header's button), they could land out of order and leave
// the account on an earlier choice than the one shown.
let saving = Promise.resolve();

function postTheme(body) {
  const sent = saving.then(() => themeRequest('POST', '/app/settings/theme', body)).then(() => {
    themeStore.set({ saved: normalizeConfig(body), savedKnown: true });
    return true;
  });
  saving = sent.catch(() => {});
  return sent;
}

function savedLabel(saved) {
  if (saved.preset === 'custom') return 'your custom colours';
  const entry = themeStore.get().order.find((o) => o.id === saved.preset);
  return `the “${entry ? entry.label : saved.preset}” preset`;
}

function askToReplace(saved, mode) {
  return new Promise((resolve) => {
    let answered = false;
    openGenericConfirm(
      'Replace your saved theme?',
      `Your account's theme is ${savedLabel(saved)}. Switching to ${mode.charAt(0).toUpperCase()}${mode.slice(1)} replaces it here and in the web app.`,
      () => {
        answered = true;
        resolve(true);
      },
    );
    // The dialog's Cancel and close only hide it; a later cycle asks again.
    const modal = document.getElementById('modal-confirm');
    if (!modal) return;
    const watch = new MutationObserver(() => {
      if (!modal.classList.contains('hidden')) return;
      watch.disconnect();
      if (!answered) resolve(false);
    });
    watch.observe(modal, { attributes: true, attributeFilter: ['class'] });
  });
}

function paintMode(mode) {
  writeSetting('cv_theme', mode);
  const config = { preset: mode, ...fontPart(themeStore.get().font) };
  takeConfig(config);
  applyTheme(config);
  cacheThemeConfig(config);
  return config;
}

// The header button: the next mode after the stored one, painted at once
// and saved to the account. A palette saved on the account (custom colours
// or a named preset) is replaced only after the user agrees.
export async function cycleTheme() {
  touched();
  const previousMode = storedThemeMode();
  const mode = nextMode(previousMode);
  const before = themeStore.get();
  if (before.savedKnown && isPalette(before.saved)) {
    if (!(await askToReplace(before.saved, mode))) return;
    return postTheme(paintMode(mode)).catch(() => false);
  }
  const config = paintMode(mode);
  if (!(await savedKnownNow())) return false; // nothing known to keep: stays on this device
  const { saved } = themeStore.get();
  if (isPalette(saved)) {
    if (!(await askToReplace(saved, mode))) {
      // Back to the account's palette, at the next start too.
      writeSetting('cv_theme', previousMode);
      discardTheme();
      cacheThemeConfig(saved);
      return false;
    }
  }
  return postTheme(config).catch(() => false);
}

// The preset select: shown at once, saved with "Save".
export function selectPreset(id) {
  if (typeof id !== 'string' || !id) return;
  touched();
  const s = themeStore.get();
  let vars;
  if (id === 'custom') vars = s.saved?.preset === 'custom' && s.saved.vars ? { ...s.saved.vars } : { ...s.vars };
  else vars = presetColors(id) || {};
  themeStore.set({ preset: id, advOverrides: {}, vars });
  applyTheme(id === 'custom' ? { preset: 'custom', vars } : { preset: id });
}

const BASIC = ['--bg-primary', '--bg-secondary', '--text-primary', '--accent', '--border'];

// A colour input changed. `readInput(variable)` gives an editor input's
// value (the DOM side passes it); the five basic colours come from the
// inputs, else the store, else black.
export function editColor(variable, value, readInput = () => null) {
  const hex = normalizeHex(value);
  if (!hex) return;
  touched();
  const s = themeStore.get();
  const advOverrides = isAdvancedColor(variable) ? { ...s.advOverrides, [variable]: hex } : s.advOverrides;
  const basic = {};
  for (const name of BASIC) {
    const typed = name === variable ? hex : normalizeHex(readInput(name));
    basic[name] = typed || normalizeHex(s.vars[name]) || '#000000';
  }
  const vars = derivePalette(basic, advOverrides);
  themeStore.set({ preset: 'custom', vars, advOverrides });
  applyTheme({ preset: 'custom', vars });
}

export function selectFont(id) {
  touched();
  const font = isKnownFont(id) ? id : DEFAULT_FONT_ID;
  themeStore.set({ font });
  applyBaseFont(font);
}

export async function saveTheme() {
  const s = themeStore.get();
  const body = saveBody(s.preset, s.vars, s.font);
  try {
    await postTheme(body);
  } catch (e) {
    console.warn('[BF] theme save failed:', e?.message ?? e);
    showToast('Could not save theme', 'warn');
    return false;
  }
  cacheThemeConfig(normalizeConfig(body));
  if (isThemeMode(body.preset)) writeSetting('cv_theme', body.preset);
  showToast('Theme saved', 'success');
  return true;
}

// Back to what the account holds (or, when the service could not be read,
// to what was last cached from it).
export function discardTheme() {
  touched();
  const s = themeStore.get();
  const config = (s.savedKnown && s.saved) || (!s.savedKnown && readCachedThemeConfig()) || { preset: storedThemeMode() };
  takeConfig(config);
  applyTheme(config);
  applyBaseFont(themeStore.get().font);
}
