// The live-share dialog's pickers of what guests may use: connected apps
// (loaded once per page lifetime) and workspace items (searched as typed).
import { invoke } from '../bridge.js';
import { quickChatRequest } from '../core/proxy.js';
import { escapeHtml } from '../core/text.js';
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import { appSuggestions, appOfSlug, splitResourceKey, resourceSuggestions, mentionSearchPath } from './live-core.js';

const byId = (id) => document.getElementById(id);
const SEARCH_WAIT_MS = 160;
const HIDE_AFTER_BLUR_MS = 150;
const share = () => chatStore.get().share;

function storeShare(fields) {
  chatStore.set({ share: { ...share(), ...fields } });
  drawPickers();
  if (share().is_public === true) callChatHook('livePatch');
}

// ---- connected apps ----

let apps = null; // null until loaded
let appsLoad = null;

export function loadConnectedApps() {
  if (apps) return Promise.resolve(apps);
  if (!appsLoad) {
    appsLoad = Promise.resolve()
      .then(() => invoke('list_composio_toolkits'))
      .then((list) => (Array.isArray(list) ? list.filter((a) => a && a.is_connected) : []))
      .catch(() => [])
      .then((list) => {
        apps = list;
        return list;
      });
  }
  return appsLoad;
}

const removeButton = (call, attr, value) => (
  `<button type="button" class="qc-chip-x" aria-label="Remove" title="Remove" ${attr}="${escapeHtml(value)}" onclick="${call}(this.getAttribute('${attr}'))">×</button>`
);

const appLogo = (app) => (app?.logo ? `<img class="qc-app-logo" src="${escapeHtml(app.logo)}" alt="" onerror="this.hidden=true">` : '');

function drawAppChips() {
  const host = byId('qc-apps-chips');
  if (!host) return;
  const slugs = Array.isArray(share().guest_app_slugs) ? share().guest_app_slugs : [];
  if (slugs.length && !apps) {
    host.innerHTML = '<span class="qc-picker-wait"><span class="qc-spinner-sm"></span> Finding selected apps…</span>';
    loadConnectedApps().then(drawAppChips);
    return;
  }
  host.innerHTML = slugs.map((slug) => {
    const app = appOfSlug(apps, slug);
    return `<span class="qc-chip">${appLogo(app)}<span>${escapeHtml(app?.name || slug)}</span>${removeButton('quickChatRemoveAppSlug', 'data-slug', slug)}</span>`;
  }).join('');
}

function showSuggestions(id, markup) {
  const box = byId(id);
  if (!box) return;
  box.innerHTML = markup;
  box.classList.remove('hidden');
}

export async function appsActivate() {
  showSuggestions('qc-apps-suggest', '<div class="qc-picker-note">Loading apps…</div>');
  const list = await loadConnectedApps();
  const text = byId('qc-apps-input')?.value || '';
  const found = appSuggestions(list, share().guest_app_slugs, text);
  if (!found.length) {
    showSuggestions('qc-apps-suggest', `<div class="qc-picker-note">${list.length ? 'No matching apps.' : 'No connected apps yet.'}</div>`);
    return;
  }
  showSuggestions('qc-apps-suggest', found.map((a) => (
    `<button type="button" class="qc-picker-item" data-slug="${escapeHtml(a.slug)}" onclick="quickChatAddAppSlug(this.getAttribute('data-slug'))">${appLogo(a)}<span>${escapeHtml(a.name || a.slug)}</span></button>`
  )).join(''));
}

const hideLater = (id) => setTimeout(() => byId(id)?.classList.add('hidden'), HIDE_AFTER_BLUR_MS);

export const appsBlur = () => hideLater('qc-apps-suggest');

export function addAppSlug(slug) {
  if (typeof slug !== 'string' || !slug) return;
  const slugs = Array.isArray(share().guest_app_slugs) ? share().guest_app_slugs : [];
  if (slugs.includes(slug)) return;
  const field = byId('qc-apps-input');
  if (field) field.value = '';
  byId('qc-apps-suggest')?.classList.add('hidden');
  storeShare({ guest_app_slugs: [...slugs, slug] });
}

export function removeAppSlug(slug) {
  const slugs = Array.isArray(share().guest_app_slugs) ? share().guest_app_slugs : [];
  if (!slugs.includes(slug)) return;
  storeShare({ guest_app_slugs: slugs.filter((s) => s !== slug) });
}

// ---- workspace items ----

let searchTimer = null;
let searchSeq = 0;

const resourceKey = (r) => `${r.type}:${r.id}`;

function drawResourceChips() {
  const host = byId('qc-res-chips');
  if (!host) return;
  const chosen = Array.isArray(share().guest_resources) ? share().guest_resources : [];
  host.innerHTML = chosen.map((r) => (
    `<span class="qc-chip"><span class="qc-chip-type">${escapeHtml(r.type)}</span><span>${escapeHtml(r.label || r.id)}</span>${removeButton('quickChatRemoveResource', 'data-key', resourceKey(r))}</span>`
  )).join('');
}

export function resActivate() {
  showSuggestions('qc-res-suggest', '<div class="qc-picker-note">Searching…</div>');
  clearTimeout(searchTimer);
  searchTimer = setTimeout(searchResources, SEARCH_WAIT_MS);
}

async function searchResources() {
  const seq = ++searchSeq;
  let results;
  try {
    const json = await quickChatRequest('GET', mentionSearchPath(byId('qc-res-input')?.value || ''));
    results = Array.isArray(json?.results) ? json.results : [];
  } catch {
    return;
  }
  if (seq !== searchSeq) return;
  const found = resourceSuggestions(results, share().guest_resources);
  if (!found.length) {
    showSuggestions('qc-res-suggest', '<div class="qc-picker-note">No matching items.</div>');
    return;
  }
  showSuggestions('qc-res-suggest', found.map((r) => (
    `<button type="button" class="qc-picker-item" data-key="${escapeHtml(resourceKey(r))}" data-label="${escapeHtml(r.label || '')}" onclick="quickChatAddResource(this.getAttribute('data-key'), this.getAttribute('data-label'))">`
    + `<span>${escapeHtml(r.label || r.id)}</span><span class="qc-chip-type">${escapeHtml(r.type)}</span></button>`
  )).join(''));
}

export const resBlur = () => hideLater('qc-res-suggest');

export function addResource(key, label) {
  const parts = splitResourceKey(key);
  if (!parts) return;
  const chosen = Array.isArray(share().guest_resources) ? share().guest_resources : [];
  if (chosen.some((r) => r.type === parts.type && String(r.id) === parts.id)) return;
  const field = byId('qc-res-input');
  if (field) field.value = '';
  byId('qc-res-suggest')?.classList.add('hidden');
  storeShare({ guest_resources: [...chosen, { type: parts.type, id: parts.id, label: typeof label === 'string' && label ? label : parts.id }] });
}

export function removeResource(key) {
  const parts = splitResourceKey(key);
  const chosen = Array.isArray(share().guest_resources) ? share().guest_resources : [];
  if (!parts || !chosen.some((r) => r.type === parts.type && String(r.id) === parts.id)) return;
  storeShare({ guest_resources: chosen.filter((r) => !(r.type === parts.type && String(r.id) === parts.id)) });
}

// ---- both ----

export function drawPickers() {
  const s = share();
  byId('qc-apps-picker')?.classList.toggle('hidden', s.guest_apps_mode !== 'selected');
  byId('qc-res-picker')?.classList.toggle('hidden', s.guest_assets_mode !== 'selected');
  if (s.guest_apps_mode === 'selected') drawAppChips();
  if (s.guest_assets_mode === 'selected') drawResourceChips();
}
