// The chat's pieces that the task board shares (mention tokens in card
// descriptions, the model catalogue and its icons, the cost pill). They are
// looked up on the chat feature when used, so the board works on its own
// and picks them up wherever the chat provides them.
import * as chat from '../chat/index.js';
import { escapeHtml } from '../core/text.js';

const shared = (name) => (typeof chat[name] === 'function' || (chat[name] && typeof chat[name] === 'object') ? chat[name] : null);

const TOKEN = /@\[(Task|Page|File|Repo|Stash): ([^\]]*)\]/g;

// Mention tokens replaced by their labels.
export function stripMentionTokens(text) {
  const own = shared('stripMentionTokens');
  if (own) return own(text);
  return String(text ?? '').replace(TOKEN, (_, _word, label) => label);
}

export function chatStore() {
  return shared('chatStore');
}

// The chat's model state, or an empty unloaded catalogue.
export function modelState() {
  const store = chatStore();
  const s = store?.get?.() ?? {};
  return {
    catalog: Array.isArray(s.modelCatalog) ? s.modelCatalog : [],
    loaded: s.modelCatalogLoaded === true,
    favorites: Array.isArray(s.favoriteModels) ? s.favoriteModels : [],
    showCost: s.showModelCost !== false,
  };
}

export function setModelPrefs(partial) {
  chatStore()?.set?.(partial);
}

// Settles when the chat's catalogue load is done (or failed).
export async function loadModelCatalog() {
  const load = shared('loadModelCatalog');
  if (!load) return;
  try {
    await load();
  } catch {
    /* the list keeps saying it is loading */
  }
}

// Catalogue entries only exist once the chat has loaded them, so these two
// are only asked for while the chat is present.
export function modelProviderIcon(modelId) {
  return shared('modelProviderIcon')?.(modelId) ?? '';
}

export function lockedModelItem(model, attr) {
  return shared('lockedModelItem')?.(model, attr) ?? '';
}

export function openModelUpgradeModal(modelId, lockReason) {
  shared('openModelUpgradeModal')?.(modelId, lockReason);
}

// The chat's cost pill: "Free" at 0 or less, else dollars with 4 decimals
// under a cent, 2 otherwise.
export function costPill(micros) {
  if (micros === undefined || micros === null) return '';
  const value = typeof micros === 'number' && Number.isFinite(micros) ? micros : 0;
  const own = shared('costPill');
  if (own) return own(value);
  const dollars = value / 1_000_000;
  const text = value <= 0 ? 'Free' : `$${dollars < 0.01 ? dollars.toFixed(4) : dollars.toFixed(2)}`;
  return `<span class="qc-cost-pill" title="Cost: ${escapeHtml(text)}">${escapeHtml(text)}</span>`;
}
