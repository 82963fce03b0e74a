// Model names, prices and the order of the assistant's model menu: pure
// rules over the chat's model catalogue.
import { modelMenuSections as chatMenuSections } from '../chat/index.js';

// "Default" for no model; the catalogue's name (else its id) when known.
export function modelDisplayName(id, catalog = []) {
  if (!id) return 'Default';
  const entry = catalog.find((m) => m && m.id === id);
  if (entry) return entry.name || entry.id;
  return String(id);
}

// A chip's short name: the catalogue's name when it differs from the id,
// else the last path segment of the id.
export function modelChipName(id, catalog = [], loaded = false) {
  const name = loaded ? catalog.find((m) => m && m.id === id)?.name : null;
  if (name && name !== id) return String(name);
  const last = String(id).split('/').pop();
  return last || String(id);
}

// What the menu lists for a search: {loading} before the catalogue is in;
// else the chat's menu order (favourites in catalogue order, the others with
// locked ones last, at most 100) and whether anything matched at all.
export function modelMenuSections({ catalog = [], loaded = false, favorites = [], search = '' }) {
  if (!loaded) return { loading: true, favorites: [], others: [], matched: false };
  const known = catalog.filter((m) => m && typeof m.id === 'string');
  const sections = chatMenuSections(known, favorites, search);
  return { loading: false, favorites: sections.favorites, others: sections.others, matched: !sections.empty };
}

// Favourites after a star click: removed when present, else first.
export function toggledFavorites(favorites, id) {
  return favorites.includes(id) ? favorites.filter((f) => f !== id) : [id, ...favorites];
}
