// @vitest-environment-options {"settings": {"handleDisabledFileLoadingAsSuccess": true}}
// The theme engine: colour arithmetic, the font list, configurations, and
// painting, caching and reconciling against a scripted service.
import fs from 'node:fs';
import path from 'node:path';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import {
  BASE_FONTS, DEFAULT_FONT_ID, THEME_WEB_TO_DESKTOP, displayStackFor, filterFonts, fontById, safeFontSheetHref,
} from '../../lib/theme-presets/index.js';
import {
  derivePalette, derivedTokens, isLightColor, luminance, mixColors, normalizeHex, safeColor, statusColorsFor, validColors,
} from '../../app/themes/colors.js';
import { cachedForm, nextMode, normalizeConfig, readPresetsAnswer, saveBody } from '../../app/themes/config.js';
import { warmupSecondsFromMinutes, minutesFromWarmupSeconds } from '../../app/themes/advanced.js';
import { opensUpwards, stepHighlight } from '../../app/themes/font-picker.js';
import { installBridge, flush } from './bridge-double.js';

describe('colour arithmetic', () => {
  it('normalises 3- and 6-digit hex colours and refuses the rest', () => {
    const cases = [
      ['#abc', '#aabbcc'], ['ABC', '#aabbcc'], ['#A1B2C3', '#a1b2c3'], [' 0f0f0f ', '#0f0f0f'],
      ['#abcd', null], ['#12345', null], ['red', null], ['#ggg', null], ['', null], [null, null], [123, null],
    ];
    for (const [input, out] of cases) expect(normalizeHex(input), String(input)).toBe(out);
  });

  it('mixes channel by channel, rounded and clamped', () => {
    const cases = [
      ['#000000', '#ffffff', 0.5, '#808080'], // 127.5 rounds up
      ['#ffffff', '#000000', 0.15, '#d9d9d9'], // 255 - 38.25 = 216.75
      ['#808080', '#000000', 0.15, '#6d6d6d'], // 128 - 19.2 = 108.8
      ['#102030', '#102030', 0.7, '#102030'],
      ['#000000', '#ffffff', 1.5, '#ffffff'], // clamped
      ['#ffffff', '#000000', -1, '#ffffff'],
      ['#0f0f0f', '#ffffff', 0.08, '#222222'], // 15 + 240 * .08 = 34.2
      ['nope', '#ffffff', 0.5, null],
    ];
    for (const [a, b, f, out] of cases) expect(mixColors(a, b, f), `${a} ${b} ${f}`).toBe(out);
  });

  it('calls a colour light above half the relative luminance', () => {
    const cases = [['#ffffff', true], ['#000000', false], ['#808080', true], ['#7f7f7f', false], ['#00ff00', true], ['#0000ff', false]];
    for (const [hex, light] of cases) expect(isLightColor(hex), hex).toBe(light);
    expect(luminance('#ff0000')).toBeCloseTo(0.2126, 6);
  });

  it('takes the status colours that suit the background', () => {
    expect(statusColorsFor('#ffffff')).toEqual({ '--success': '#16a34a', '--warning': '#f59e0b', '--error': '#ef4444' });
    expect(statusColorsFor('#101010')).toEqual({ '--success': '#22c55e', '--warning': '#f59e0b', '--error': '#ef4444' });
  });

  it('derives the three extra tokens, each only with both inputs', () => {
    const vars = { '--bg-primary': '#ffffff', '--bg-tertiary': '#000000', '--text-primary': '#ffffff', '--text-secondary': '#000000', '--border': '#000000' };
    expect(derivedTokens(vars)).toEqual({ '--surface-3': '#141414', '--text-subtle': '#595959', '--border-light': '#666666' });
    expect(derivedTokens({ '--border': '#000000' })).toEqual({});
  });

  it('builds a whole palette from five colours; hand-set advanced colours win', () => {
    const basic = { '--bg-primary': '#0f0f0f', '--bg-secondary': '#1a1a1a', '--text-primary': '#ffffff', '--accent': '#808080', '--border': '#2e2e2e' };
    const palette = derivePalette(basic);
    expect(palette).toEqual({
      ...basic,
      '--bg-tertiary': '#282828', // 26 + 229 * .06 = 39.74
      '--text-secondary': '#878787', // 255 - 240 * .5 = 135
      '--accent-hover': '#6d6d6d',
      '--success': '#22c55e', '--warning': '#f59e0b', '--error': '#ef4444',
    });
    const light = derivePalette({ ...basic, '--bg-primary': '#fafafa' }, { '--accent-hover': '#123456' });
    expect(light['--accent-hover']).toBe('#123456');
    expect(light['--success']).toBe('#16a34a');
  });

  it('paints only plain colours from outside', () => {
    expect(safeColor('rgba(34, 211, 238, .35)')).toBe('rgba(34, 211, 238, .35)');
    for (const bad of ['url(https://evil.example/x.png)', 'red', '#fff; background: url(x)', 'var(--bg)', 'rgb(1,2)', 'expression(alert(1))']) {
      expect(safeColor(bad), bad).toBe(null);
    }
    expect(validColors({ '--bg-primary': '#FFF', '--accent': 'url(x)', '--spark': 7 })).toEqual({ '--bg-primary': '#ffffff' });
    expect(validColors(['#fff'])).toEqual({});
  });
});

describe('the base fonts', () => {
  it('are 74 unique ids in alphabetical order of label, 31 serif', () => {
    expect(BASE_FONTS).toHaveLength(74);
    expect(new Set(BASE_FONTS.map((f) => f.id)).size).toBe(74);
    const labels = BASE_FONTS.map((f) => f.label.toLowerCase());
    expect(labels).toEqual([...labels].sort());
    expect(BASE_FONTS.filter((f) => f.stack.endsWith(', serif'))).toHaveLength(31);
    for (const f of BASE_FONTS) expect(f.id).toBe(f.label.toLowerCase().replace(/ /g, '-'));
  });

  it('give their stacks, the default for unknown ids, and the display face', () => {
    expect(fontById('eb-garamond')).toEqual({ id: 'eb-garamond', label: 'EB Garamond', stack: "'EB Garamond', serif" });
    expect(fontById('nunito-sans').stack).toBe("'Nunito Sans', sans-serif");
    expect(fontById('instrument-sans').stack).toBe("'Instrument Sans', -apple-system, BlinkMacSystemFont, 'Segoe UI', sans-serif");
    expect(fontById('comic-sans').id).toBe(DEFAULT_FONT_ID);
    expect(fontById(undefined).id).toBe(DEFAULT_FONT_ID);
    expect(displayStackFor('lora')).toBe("'Lora', serif");
    for (const id of ['instrument-sans', '', 'nope', null]) expect(displayStackFor(id)).toBe("'Krona One', sans-serif");
  });

  it('filter by label, ignoring case and blanks', () => {
    expect(filterFonts('  SANS ').map((f) => f.id)).toEqual(['instrument-sans', 'nunito-sans', 'public-sans', 'rethink-sans', 'sofia-sans', 'tenor-sans']);
    expect(filterFonts('zzz')).toEqual([]);
    expect(filterFonts('')).toHaveLength(74);
  });

  it('take a style sheet only over https from the web-font host', () => {
    const cases = [
      ['https://fonts.googleapis.com/css2?family=Lora&display=swap', true],
      ['http://fonts.googleapis.com/css2?family=Lora', false],
      ['https://fonts.googleapis.com.evil.example/css2', false],
      ['https://evil.example/?fonts.googleapis.com', false],
      ['https://user@fonts.googleapis.com/css2', false],
      ['javascript:alert(1)', false],
      ['', false],
      [42, false],
    ];
    for (const [href, ok] of cases) expect(Boolean(safeFontSheetHref(href)), String(href)).toBe(ok);
  });
});

describe('configurations', () => {
  it('read what the service or the cache holds, keeping only valid colours', () => {
    expect(normalizeConfig({ preset: 'custom', vars: { '--bg-primary': '#FFF', '--accent': 'x' }, base_font: 'lora' }))
      .toEqual({ preset: 'custom', vars: { '--bg-primary': '#ffffff' }, base_font: 'lora' });
    for (const bad of [null, 'dark', [], { preset: '' }, { preset: 3 }]) expect(normalizeConfig(bad)).toBe(null);
  });

  it('save {preset, vars only for custom, base_font unless the default}', () => {
    const vars = { '--bg-primary': '#ffffff' };
    expect(saveBody('custom', vars, 'inter')).toEqual({ preset: 'custom', vars, base_font: 'inter' });
    expect(saveBody('ocean', vars, 'instrument-sans')).toEqual({ preset: 'ocean' });
    expect(saveBody('dark', vars, 'lora')).toEqual({ preset: 'dark', base_font: 'lora' });
  });

  it('cache a service preset with its colours and a mode as it is', () => {
    const presets = { ocean: { '--bg-primary': '#001122' }, dark: { '--bg-primary': '#000000' }, light: { '--bg-primary': '#ffffff' } };
    expect(cachedForm({ preset: 'ocean', base_font: 'lora' }, presets, false)).toEqual({ preset: 'ocean', vars: presets.ocean, base_font: 'lora' });
    expect(cachedForm({ preset: 'dark', base_font: 'lora' }, presets, false)).toEqual({ preset: 'dark', base_font: 'lora' });
    expect(cachedForm({ preset: 'gone' }, presets, false)).toEqual({ preset: 'gone' });
  });

  it('read the presets answer leniently and cycle the modes', () => {
    expect(readPresetsAnswer({ presets: { a: { '--bg-primary': '#fff', '--x': 'nope' } }, order: [{ id: 'a', label: 'A' }, 'b', { label: 'no id' }] }))
      .toEqual({ presets: { a: { '--bg-primary': '#ffffff' } }, order: [{ id: 'a', label: 'A' }, { id: 'b', label: 'b' }] });
    expect(readPresetsAnswer(null)).toEqual({ presets: {}, order: [] });
    expect(['auto', 'light', 'dark'].map(nextMode)).toEqual(['light', 'dark', 'auto']);
  });
});

describe('small rules of the editor', () => {
  it('warm-up minutes to seconds and back', () => {
    const cases = [['1.25', 75], ['0', 0], ['60', 3600], ['2', 120], ['60.5', null], ['-1', null], ['abc', null], ['', null], [' 0.5 ', 30]];
    for (const [minutes, seconds] of cases) expect(warmupSecondsFromMinutes(minutes), minutes).toBe(seconds);
    expect(minutesFromWarmupSeconds(75)).toBe(1.25);
    expect(minutesFromWarmupSeconds(100)).toBe(1.67);
    expect(minutesFromWarmupSeconds('75')).toBe(null);
  });

  it('font list highlight wraps; the menu opens upwards near the bottom', () => {
    expect([stepHighlight(0, 3, -1), stepHighlight(2, 3, 1), stepHighlight(-1, 3, 1), stepHighlight(-1, 3, -1), stepHighlight(0, 0, 1)])
      .toEqual([2, 0, 0, 2, -1]);
    expect(opensUpwards(200, 500)).toBe(true);
    expect(opensUpwards(200, 100)).toBe(false);
    expect(opensUpwards(400, 800)).toBe(false);
  });
});

// ---- painting against the document and a scripted service ----------------

const html = fs.readFileSync(path.resolve(__dirname, '../../index.html'), 'utf8');
const prePaint = new Function(/<script id="cv-pre-paint">([\s\S]*?)<\/script>/.exec(html)[1]);
const PAINTED = [...THEME_WEB_TO_DESKTOP.map(([, t]) => t), '--surface-3', '--text-subtle', '--border-light', '--app-font', '--app-font-display', 'color-scheme'];
const paintedTokens = () => Object.fromEntries(PAINTED.map((t) => [t, document.documentElement.style.getPropertyValue(t)]).filter(([, v]) => v));

const OCEAN = { '--bg-primary': '#001122', '--bg-secondary': '#112233', '--bg-tertiary': '#223344', '--text-primary': '#eeeeee', '--text-secondary': '#aaaaaa', '--accent': '#3399ff', '--border': '#334455' };
const PRESETS = { presets: { dark: { '--bg-primary': '#0f0f0f' }, light: { '--bg-primary': '#ffffff' }, ocean: OCEAN }, order: [{ id: 'auto', label: 'System (Auto)' }, { id: 'ocean', label: 'Ocean' }] };

function themeService({ saved = null, presets = PRESETS, failSaved = false } = {}) {
  const posts = [];
  const bridge = installBridge({
    theme_request: ({ args }) => {
      if (args.path === '/app/theme/presets') return { status: 200, json: presets };
      if (args.path === '/app/settings/theme' && args.method === 'GET') return failSaved ? { status: 500, json: {} } : { status: 200, json: { theme_config: saved } };
      if (args.path === '/app/settings/theme' && args.method === 'POST') {
        posts.push(args.body);
        return { status: 200, json: { ok: true } };
      }
      return { status: 404, json: {} };
    },
  });
  return { bridge, posts };
}

describe('painting and keeping the theme in step', () => {
  let sync;
  let store;
  beforeEach(async () => {
    localStorage.clear();
    document.documentElement.removeAttribute('style');
    document.documentElement.setAttribute('data-theme', 'auto');
    document.body.innerHTML = '<button id="theme-toggle"><i class="bi bi-circle-half"></i></button>';
    for (const link of document.head.querySelectorAll('link')) link.remove();
    const { vi } = await import('vitest');
    vi.resetModules();
    sync = await import('../../app/themes/sync.js');
    store = (await import('../../app/themes/store.js')).themeStore;
  });
  afterEach(() => localStorage.clear());

  it('the pre-paint script paints a cached configuration exactly as the page does', async () => {
    const { applyTheme, applyBaseFont } = await import('../../app/themes/paint.js');
    const configs = [
      { preset: 'custom', vars: derivePalette(OCEAN), base_font: 'eb-garamond' },
      { preset: 'ocean', vars: { ...OCEAN, '--spark': 'url(https://evil.example/)' } },
      { preset: 'dark', base_font: 'inter' },
      { preset: 'custom', vars: { '--bg-primary': '#abc', '--border': '#123' } },
    ];
    for (const config of configs) {
      document.documentElement.removeAttribute('style');
      localStorage.setItem('cv_theme_config', JSON.stringify(config));
      prePaint();
      const early = paintedTokens();
      document.documentElement.removeAttribute('style');
      store.set({ presets: config.preset === 'ocean' ? { ocean: config.vars } : {} });
      applyTheme(normalizeConfig(config));
      applyBaseFont(config.base_font);
      const late = paintedTokens();
      if (!config.base_font) {
        delete late['--app-font'];
        delete late['--app-font-display'];
      }
      expect(early, config.preset).toEqual(late);
    }
    expect(document.documentElement.style.getPropertyValue('--spark')).toBe('');
  });

  it('the pre-paint script asks for the chosen face from the web-font host, built from its own table', () => {
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'dark', base_font: 'eb-garamond' }));
    prePaint();
    const link = document.getElementById('cv-base-font');
    expect(link.href).toBe('https://fonts.googleapis.com/css2?family=EB+Garamond&display=swap');
    link.remove();
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'dark', base_font: "x');@import url(evil" }));
    prePaint();
    expect(document.getElementById('cv-base-font')).toBe(null);
  });

  it('asks for the presets and the saved theme at once, and paints once both are in', async () => {
    let answerPresets;
    const presetsHeld = new Promise((resolve) => { answerPresets = resolve; });
    const bridge = installBridge({
      theme_request: async ({ args }) => {
        if (args.path === '/app/theme/presets') {
          await presetsHeld;
          return { status: 200, json: PRESETS };
        }
        return { status: 200, json: { theme_config: { preset: 'ocean' } } };
      },
    });
    const reconciled = sync.reconcileTheme();
    await flush();
    const asked = bridge.callsOf('theme_request').map((c) => c.args.args.path);
    answerPresets();
    await reconciled;
    expect(asked).toEqual(['/app/theme/presets', '/app/settings/theme']);
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('#001122');
  });

  it('reconciles: the service wins over the cache, its preset is painted and cached with its colours', async () => {
    themeService({ saved: { preset: 'ocean', base_font: 'lora' } });
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'custom', vars: { '--bg-primary': '#ff0000' } }));
    sync.applyStoredTheme();
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('#ff0000');
    await sync.reconcileTheme();
    const root = document.documentElement.style;
    expect(root.getPropertyValue('--bg')).toBe('#001122');
    expect(root.getPropertyValue('--surface-3')).toBe(mixColors('#223344', '#eeeeee', 0.08));
    expect(root.getPropertyValue('--app-font')).toBe("'Lora', serif");
    expect(JSON.parse(localStorage.getItem('cv_theme_config'))).toEqual({ preset: 'ocean', vars: OCEAN, base_font: 'lora' });
    expect(store.get()).toMatchObject({ preset: 'ocean', font: 'lora', order: PRESETS.order, saved: { preset: 'ocean', base_font: 'lora' } });
  });

  it('a saved mode is written to cv_theme; a failed read keeps what the cache painted', async () => {
    themeService({ saved: { preset: 'light' } });
    await sync.reconcileTheme();
    expect(localStorage.getItem('cv_theme')).toBe('light');
    expect(document.documentElement.getAttribute('data-theme')).toBe('light');
    expect(document.querySelector('#theme-toggle').title).toBe('Theme: Light — click to change');
    expect(document.querySelector('#theme-toggle i').className).toBe('bi bi-sun');

    const cached = { preset: 'custom', vars: { '--bg-primary': '#ff0000' } };
    localStorage.setItem('cv_theme_config', JSON.stringify(cached));
    themeService({ failSaved: true });
    sync.applyStoredTheme();
    await sync.reconcileTheme();
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('#ff0000');
    expect(JSON.parse(localStorage.getItem('cv_theme_config'))).toEqual(cached);
  });

  it('a cached service preset paints offline; a preset whose colours lack --spark leaves the stylesheet spark', async () => {
    themeService({ presets: null, failSaved: true });
    localStorage.setItem('cv_theme_config', JSON.stringify({ preset: 'ocean', vars: OCEAN }));
    sync.applyStoredTheme();
    await sync.reconcileTheme();
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('#001122');
    expect(document.documentElement.style.getPropertyValue('--spark')).toBe('');
  });

  it('editing the accent of a dark preset makes it custom, with the hover accent 15 % towards black and hand-set colours kept', async () => {
    themeService({ saved: { preset: 'dark' } });
    await sync.reconcileTheme();
    sync.editColor('--accent-hover', '#00ff00');
    sync.editColor('--accent', '#808080', () => null);
    const s = store.get();
    expect(s.preset).toBe('custom');
    expect(s.vars['--accent']).toBe('#808080');
    expect(s.vars['--accent-hover']).toBe('#00ff00');
    sync.selectPreset('dark');
    sync.editColor('--accent', '#808080', () => null);
    expect(store.get().vars['--accent-hover']).toBe('#6d6d6d');
    sync.editColor('--accent', 'not a colour');
    expect(store.get().vars['--accent']).toBe('#808080');
  });

  it('save sends base_font only for a font other than the default; discard goes back to the service', async () => {
    const { posts } = themeService({ saved: { preset: 'ocean' } });
    await sync.reconcileTheme();
    sync.selectFont('inter');
    sync.selectPreset('dark');
    await sync.saveTheme();
    sync.selectFont('instrument-sans');
    await sync.saveTheme();
    expect(posts).toEqual([{ preset: 'dark', base_font: 'inter' }, { preset: 'dark' }]);
    expect(localStorage.getItem('cv_theme')).toBe('dark');
    sync.editColor('--bg-primary', '#ffffff');
    sync.discardTheme();
    expect(store.get().preset).toBe('dark');
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('');
  });

  it('cycling posts the next mode and updates what Discard restores', async () => {
    const { posts } = themeService({ saved: { preset: 'dark' } });
    localStorage.setItem('cv_theme', 'dark');
    await sync.reconcileTheme();
    await sync.cycleTheme();
    expect(localStorage.getItem('cv_theme')).toBe('auto');
    expect(posts).toEqual([{ preset: 'auto' }]);
    expect(store.get().saved).toEqual({ preset: 'auto' });
  });

  it('quick cycles reach the service in the order clicked, even when the first answer is slow', async () => {
    const { bridge } = themeService({ saved: { preset: 'dark' } });
    localStorage.setItem('cv_theme', 'dark');
    await sync.reconcileTheme();
    const order = [];
    let releaseFirst;
    bridge.on('theme_request', ({ args }) => {
      order.push(args.body.preset);
      if (order.length === 1) return new Promise((r) => { releaseFirst = () => r({ status: 200, json: {} }); });
      return { status: 200, json: {} };
    });
    const first = sync.cycleTheme(); // dark -> auto
    const second = sync.cycleTheme(); // auto -> light
    await flush();
    await flush();
    expect(order).toEqual(['auto']); // the second waits for the first
    releaseFirst();
    await Promise.all([first, second]);
    expect(order).toEqual(['auto', 'light']);
    expect(store.get().saved).toEqual({ preset: 'light' });
  });

  it('cycling away from a palette on the account asks first; cancelling keeps it there and here', async () => {
    document.body.insertAdjacentHTML('beforeend', '<div id="modal-confirm" class="hidden"><span id="modal-confirm-title"></span><p id="modal-confirm-msg"></p></div>');
    const { posts } = themeService({ saved: { preset: 'ocean' } });
    await sync.reconcileTheme();
    const cycling = sync.cycleTheme();
    await flush();
    expect(document.getElementById('modal-confirm').classList.contains('hidden')).toBe(false);
    expect(document.getElementById('modal-confirm-msg').textContent).toContain('“Ocean” preset');
    document.getElementById('modal-confirm').classList.add('hidden'); // Cancel
    await cycling;
    expect(posts).toEqual([]);
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('#001122');

    const { executeConfirmAction } = await import('../../app/core/modal.js');
    const again = sync.cycleTheme();
    await flush();
    executeConfirmAction();
    await again;
    expect(posts).toEqual([{ preset: 'light' }]);
    expect(document.documentElement.style.getPropertyValue('--bg')).toBe('');
  });
});
