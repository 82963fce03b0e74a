// The model catalogue: loaded once per page life (the chat's model menu and
// the task and runbook model menus share it), and the rules of the menu's
// order. A failed load leaves it unloaded, so the next opening tries again.
import { quickChatRequest } from '../core/proxy.js';
import { chatStore } from './store.js';

export const MENU_LIMIT = 100;

let loading = null;

export function loadModelCatalog() {
  const s = chatStore.get();
  if (s.modelCatalogLoaded) return Promise.resolve(s.modelCatalog);
  if (loading) return loading;
  loading = quickChatRequest('GET', '/app/quick-chat/models?withDisabled=1')
    .then((json) => {
      const models = Array.isArray(json?.models) ? json.models.filter((m) => m && typeof m.id === 'string') : null;
      if (!models) throw new Error('no model list');
      chatStore.set({ modelCatalog: models, modelCatalogLoaded: true, modelCatalogError: false });
      return models;
    })
    .catch(() => {
      chatStore.set({ modelCatalog: [], modelCatalogLoaded: false, modelCatalogError: true });
      return [];
    })
    .finally(() => {
      loading = null;
    });
  return loading;
}

// The catalogue's name of a model, else its id.
export function modelName(id) {
  const m = chatStore.get().modelCatalog.find((x) => x.id === id);
  return m?.name || id;
}

export const isLocked = (m) => m.allowed === false;
export const lockReason = (m) => (m.lockReason === 'needs_credit' ? 'needs_credit' : 'needs_key');

// What the menu lists for a search text: the favourites (catalogue order)
// and up to MENU_LIMIT others, unlocked before locked.
export function modelMenuSections(catalog, favorites, filter) {
  const q = String(filter || '').trim().toLowerCase();
  const matches = catalog.filter((m) => !q || m.id.toLowerCase().includes(q) || String(m.name || '').toLowerCase().includes(q));
  const favSet = new Set(favorites);
  const favs = matches.filter((m) => favSet.has(m.id));
  const rest = matches.filter((m) => !favSet.has(m.id));
  const others = [...rest.filter((m) => !isLocked(m)), ...rest.filter(isLocked)].slice(0, MENU_LIMIT);
  return { favorites: favs, others, empty: matches.length === 0 };
}
