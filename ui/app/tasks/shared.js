// The chat's pieces that the task board shares: the model catalogue, its
// icons, prices and upgrade dialog, and the cost pill. They are looked up
// on the chat feature when used, so a piece the chat does not offer (yet)
// falls back to the board's own small version or to nothing.
import * as chat from '../chat/index.js';
import { escapeHtml } from '../core/text.js';

const piece = (name) => (typeof chat[name] === 'function' ? chat[name] : null);

// The chat's model state, or an empty unloaded catalogue.
export function modelState() {
  const s = chat.chatStore?.get?.() ?? {};
  return {
    catalog: Array.isArray(s.modelCatalog) ? s.modelCatalog : [],
    loaded: s.modelCatalogLoaded === true,
    favorites: Array.isArray(s.favoriteModels) ? s.favoriteModels : [],
    showCost: s.showModelCost !== false,
  };
}

export function setModelPrefs(partial) {
  chat.chatStore?.set?.(partial);
}

// Settles when the chat's catalogue load is done (or failed).
export async function loadModelCatalog() {
  try {
    await piece('loadModelCatalog')?.();
  } catch {
    /* the list keeps saying it is loading */
  }
}

export const modelProviderIcon = (modelId) => piece('providerIconMarkup')?.(modelId) ?? '';

// A catalogue entry's price line, '' when it shows none.
export function priceLabel(model, showCost) {
  const text = piece('modelCostLine')?.(model, showCost) ?? '';
  return text ? `<span class="qc-mi-cost" title="Input / output price per 1M tokens (includes our markup)">${escapeHtml(text)}</span>` : '';
}

export function lockedModelItem(model, attr) {
  const own = piece('lockedModelItemMarkup');
  if (own) return own(model, attr);
  const id = escapeHtml(model?.id ?? '');
  const reason = model?.lockReason === 'needs_credit' ? 'needs_credit' : 'needs_key';
  return `<div class="qc-model-item qc-model-item-locked" role="menuitem" ${attr}="${id}" data-locked="1" data-lock-reason="${reason}">`
    + `${modelProviderIcon(model?.id)}<span class="qc-mi-text"><span class="qc-mi-name">${escapeHtml(model?.name || model?.id)}</span>`
    + `<span class="qc-mi-id">${id}</span></span><i class="bi bi-lock-fill"></i></div>`;
}

export function openModelUpgradeModal(modelId, lockReason) {
  piece('openModelUpgradeModal')?.(modelId, lockReason);
}

// The chat's cost pill: "Free" at 0 or less, else dollars with 4 decimals
// under a cent, 2 otherwise; nothing without a cost.
export function costPill(micros) {
  if (micros === undefined || micros === null) return '';
  const value = typeof micros === 'number' && Number.isFinite(micros) ? micros : 0;
  const own = piece('costPillMarkup');
  if (own) return own(value);
  const dollars = value / 1_000_000;
  const text = value <= 0 ? 'Free' : `$${dollars.toFixed(dollars < 0.01 ? 4 : 2)}`;
  return `<span class="qc-cost-pill" title="Cost: ${escapeHtml(text)}">${escapeHtml(text)}</span>`;
}
