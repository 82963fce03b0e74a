// The advanced settings card: the agent warm-up countdown and whether the
// model menus show prices. The record lives on the service at
// /app/settings/advanced; each save sends only the key it changes.
import { themeRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';

// Minutes as typed -> whole seconds, or null when not a number from 0 to 60.
export function warmupSecondsFromMinutes(text) {
  const trimmed = String(text ?? '').trim();
  if (!trimmed) return null;
  const minutes = Number(trimmed);
  if (!Number.isFinite(minutes) || minutes < 0 || minutes > 60) return null;
  return Math.round(minutes * 60);
}

// Seconds from the service -> minutes for the input (two decimals at most).
export function minutesFromWarmupSeconds(seconds) {
  if (typeof seconds !== 'number' || !Number.isFinite(seconds)) return null;
  return Math.round((seconds / 60) * 100) / 100;
}

export function advancedSectionMarkup() {
  return `
  <details class="settings-section cv-adv-section">
    <summary class="settings-section-title">Advanced</summary>
    <p class="panel-subtitle">Advanced options for power users. More settings will appear here over time.</p>
    <div class="settings-card">
      <div class="settings-row">
        <label class="settings-label" for="cv-adv-warmup">Agent warm-up countdown (minutes)</label>
        <input id="cv-adv-warmup" class="settings-input settings-number" type="number" min="0" max="60" step="0.5" value="2">
      </div>
      <div class="settings-row">
        <label class="settings-label" for="cv-adv-model-cost">Show model cost in picker</label>
        <input id="cv-adv-model-cost" type="checkbox" checked onchange="cvDesktopToggleModelCost()">
      </div>
      <p class="settings-note">When you assign a task to Corvane, it waits this long before starting to work — shown as a countdown you can undo. Default: 2 minutes. "Show model cost" displays each paid model's per-1M-token price (including our markup) in the model list.</p>
      <div class="settings-actions">
        <button class="btn-primary" type="button" onclick="cvDesktopAdvancedSave()">Save</button>
        <span id="cv-adv-status" class="settings-status"></span>
      </div>
    </div>
  </details>`;
}

// After each rendering of Settings: the service's values into the inputs.
export async function loadAdvancedSettings() {
  const warmup = document.getElementById('cv-adv-warmup');
  const cost = document.getElementById('cv-adv-model-cost');
  if (!warmup && !cost) return;
  let record;
  try {
    record = (await themeRequest('GET', '/app/settings/advanced'))?.advanced_settings;
  } catch {
    return;
  }
  if (!record || typeof record !== 'object') return;
  const minutes = minutesFromWarmupSeconds(record.warmup_seconds);
  if (warmup?.isConnected && minutes !== null) warmup.value = String(minutes);
  if (cost?.isConnected) cost.checked = record.show_model_cost !== false;
}

function setStatus(text, tone) {
  const el = document.getElementById('cv-adv-status');
  if (!el) return;
  el.textContent = text;
  el.className = `settings-status${tone ? ` text-${tone}` : ''}`;
}

export async function cvDesktopAdvancedSave() {
  const seconds = warmupSecondsFromMinutes(document.getElementById('cv-adv-warmup')?.value);
  if (seconds === null) {
    setStatus('Enter 0–60 minutes.', 'danger');
    return;
  }
  try {
    await themeRequest('POST', '/app/settings/advanced', { warmup_seconds: seconds });
  } catch {
    setStatus('Could not save', 'danger');
    showToast('Could not save advanced settings', 'warn');
    return;
  }
  setStatus('Saved', 'success');
  showToast('Advanced settings saved', 'success');
}

// The model menus that list prices; an open one filters itself again.
const MODEL_MENUS = [
  ['qc-model-menu', 'qc-model-search'],
  ['tasks-model-menu', 'tasks-model-search'],
  ['rbk-model-menu', 'rbk-model-search'],
];

function refilterOpenModelMenus() {
  for (const [menuId, searchId] of MODEL_MENUS) {
    const menu = document.getElementById(menuId);
    if (!menu || menu.classList.contains('hidden') || menu.style.display === 'none') continue;
    // The menu's owner filters on input; its current text stays.
    document.getElementById(searchId)?.dispatchEvent(new Event('input', { bubbles: true }));
  }
}

// The chat store is reached when needed: importing the chat at load would
// register it ahead of the features listed before it.
const chatFeature = () => import('../chat/index.js');

export async function cvDesktopToggleModelCost() {
  const show = Boolean(document.getElementById('cv-adv-model-cost')?.checked);
  const saving = themeRequest('POST', '/app/settings/advanced', { show_model_cost: show }).catch(() => {});
  try {
    (await chatFeature()).chatStore?.set?.({ showModelCost: show });
  } catch {
    /* no chat in this page */
  }
  refilterOpenModelMenus();
  await saving;
}
