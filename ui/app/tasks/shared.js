// The chat's pieces that the task board shares: the model catalogue, its
// icons, prices, locked-model item and upgrade dialog, and the cost pill.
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

// The chat's locked-model item, in the board's list of plain buttons.
export const lockedModelItem = (model, attr) => chat.lockedModelItemMarkup(model, attr);

export function openModelUpgradeModal(modelId, lockReason) {
  piece('openModelUpgradeModal')?.(modelId, lockReason);
}

// The chat's cost pill: "Free" at 0 or less, else dollars; nothing without a cost.
export const costPill = (micros) => chat.costPillMarkup(micros);
