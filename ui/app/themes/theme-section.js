// The theme section of Settings: the preset select, the base font, the
// colour inputs (basic and advanced), Save and Discard. The inputs follow
// the theme store, so every change (here, the header, a late answer) shows.
import { escapeHtml } from '../core/text.js';
import { MODE_MENU } from '../../lib/theme-presets/index.js';
import { ADVANCED_COLOR_ROWS, BASIC_COLOR_ROWS, normalizeHex } from './colors.js';
import { themeStore } from './store.js';
import { presetColors } from './paint.js';
import { fontPickerMarkup, syncFontPicker, wireFontPicker } from './font-picker.js';

export const colorInputId = (variable) => `cv-dt-${variable.replace(/^--/, '')}`;

const menu = () => {
  const { order } = themeStore.get();
  return order.length ? order : MODE_MENU;
};

// The colour an input shows: the store's, else the preset's, else black.
function shownColor(variable) {
  const s = themeStore.get();
  return normalizeHex(s.vars?.[variable]) || normalizeHex(presetColors(s.preset)?.[variable]) || '#000000';
}

function presetOptions() {
  const { preset } = themeStore.get();
  const entries = menu().slice();
  // A preset the menu does not list (custom colours, a preset gone from the
  // service) still shows as what is selected.
  if (!entries.some((o) => o.id === preset)) entries.push({ id: preset, label: preset === 'custom' ? 'Custom' : preset });
  return entries.map(
    (o) => `<option value="${escapeHtml(o.id)}"${o.id === preset ? ' selected' : ''}>${escapeHtml(o.label)}</option>`,
  ).join('');
}

function colorRow([variable, label]) {
  const id = colorInputId(variable);
  return `<div class="settings-row cv-dt-color-row">
      <label class="settings-label" for="${escapeHtml(id)}">${escapeHtml(label)}</label>
      <input id="${escapeHtml(id)}" class="cv-dt-color" type="color" value="${escapeHtml(shownColor(variable))}" data-theme-var="${escapeHtml(variable)}" oninput="cvDesktopThemeColorEdit(this.dataset.themeVar, this.value)">
    </div>`;
}

export function themeSectionMarkup() {
  return `
  <section class="settings-section" id="cv-theme-section">
    <h2 class="settings-section-title">Theme</h2>
    <p class="panel-subtitle">Personalize Corvane's colors. Pick a preset or fine-tune individual colors — your theme syncs with the web app.</p>
    <div class="settings-card">
      <div class="settings-row">
        <label class="settings-label" for="cv-dt-preset">Preset</label>
        <select id="cv-dt-preset" class="settings-select" onchange="cvDesktopThemeSelect(this.value)">${presetOptions()}</select>
      </div>
      <div class="settings-row">
        <span class="settings-label">Base font</span>
        ${fontPickerMarkup()}
      </div>
      ${BASIC_COLOR_ROWS.map(colorRow).join('')}
      <details class="cv-dt-advanced">
        <summary>Advanced colors</summary>
        ${ADVANCED_COLOR_ROWS.map(colorRow).join('')}
      </details>
      <div class="settings-actions">
        <button class="btn-primary" type="button" onclick="cvDesktopThemeSave()">Save</button>
        <button class="btn-secondary" type="button" onclick="cvDesktopThemeDiscard()">Discard</button>
      </div>
    </div>
  </section>`;
}

// The inputs, the select and the font label as the store has them.
export function syncThemeInputs() {
  const select = document.getElementById('cv-dt-preset');
  if (!select) return;
  const { preset } = themeStore.get();
  if (select.value !== preset || select.options.length !== menu().length) select.innerHTML = presetOptions();
  select.value = preset;
  for (const [variable] of [...BASIC_COLOR_ROWS, ...ADVANCED_COLOR_ROWS]) {
    const input = document.getElementById(colorInputId(variable));
    const color = shownColor(variable);
    // Leave the input being dragged alone while it already shows its value.
    if (input && normalizeHex(input.value) !== color) input.value = color;
  }
  syncFontPicker();
}

// A colour input's value, for the editor's recomputation.
export const readColorInput = (variable) => document.getElementById(colorInputId(variable))?.value ?? null;

let subscribed = false;

// After each rendering of Settings.
export function wireThemeSection() {
  wireFontPicker();
  syncThemeInputs();
  if (subscribed) return;
  subscribed = true;
  themeStore.subscribe(() => syncThemeInputs());
}
