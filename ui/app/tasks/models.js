// Model names, prices and the order of the assistant's model menu: pure
// rules over the chat's model catalogue.
const MAX_OTHERS = 100;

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
// else the favourites (catalogue order), the others (locked ones last, at
// most 100) and whether anything matched at all.
export function modelMenuSections({ catalog = [], loaded = false, favorites = [], search = '' }) {
  if (!loaded) return { loading: true, favorites: [], others: [], matched: false };
  const q = String(search ?? '').trim().toLowerCase();
  const matches = catalog.filter((m) => m && (!q || String(m.id ?? '').toLowerCase().includes(q) || String(m.name ?? '').toLowerCase().includes(q)));
  const fav = new Set(favorites);
  const favs = matches.filter((m) => fav.has(m.id));
  const rest = matches.filter((m) => !fav.has(m.id));
  const others = [...rest.filter((m) => m.allowed !== false), ...rest.filter((m) => m.allowed === false)].slice(0, MAX_OTHERS);
  return { loading: false, favorites: favs, others, matched: matches.length > 0 };
}

// Favourites after a star click: removed when present, else first.
export function toggledFavorites(favorites, id) {
  return favorites.includes(id) ? favorites.filter((f) => f !== id) : [id, ...favorites];
}
