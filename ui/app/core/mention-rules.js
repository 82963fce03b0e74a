// The typeahead's decisions, apart from the DOM: when text before the caret
// asks for the mention menu, what a key does while the menu is open, the
// search request and its answer, and where a floating menu goes.

export const MENTION_TYPES_ALL = 'task,page,file,repo,stash';
export const MENTION_QUERY_MAX = 40;
export const MENTION_SEARCH_DELAY_MS = 140;
export const MENU_MIN_WIDTH = 240;
export const MENU_ASSUMED_HEIGHT = 260;
export const MENU_GAP = 4;

const isSpace = (ch) => /\s/.test(ch) || ch === '\u00a0';

// The query after the last "@" of the text before the caret, and where that
// "@" is; null when the text asks for no menu. An "@" counts at the very
// start or after white space (not inside an address like a@b.c); the query
// holds no line break and is at most 40 characters.
export function mentionTrigger(before) {
  const text = String(before ?? '');
  const at = text.lastIndexOf('@');
  if (at < 0) return null;
  if (at > 0 && !isSpace(text[at - 1])) return null;
  const query = text.slice(at + 1);
  if (/[\r\n]/.test(query) || query.length > MENTION_QUERY_MAX) return null;
  return { query, at };
}

// What a key does while the menu is open: {move: index}, {select: index},
// {close: true}, or null when the key is not the menu's. With no items,
// Enter and Tab are left to the field.
export function mentionMenuKey(key, { count, active }) {
  if (key === 'Escape') return { close: true };
  if (key === 'ArrowDown' || key === 'ArrowUp') {
    if (count <= 0) return { move: -1 };
    if (active < 0 || active >= count) return { move: key === 'ArrowDown' ? 0 : count - 1 };
    return { move: (active + (key === 'ArrowDown' ? 1 : count - 1)) % count };
  }
  if (key === 'Enter' || key === 'Tab') {
    if (count <= 0) return null;
    return { select: active >= 0 && active < count ? active : 0 };
  }
  return null;
}

// The search request's path. The chat's menu sends its fixed type list as it
// is; a typeahead sends its own list encoded.
export function mentionSearchPath(types, query, { encodeTypes = false } = {}) {
  const t = encodeTypes ? encodeURIComponent(String(types)) : String(types);
  return `/app/quick-chat/mentions?types=${t}&q=${encodeURIComponent(String(query ?? ''))}`;
}

// The answer's results (objects only, so one odd entry cannot break the
// list) and whether they are the user's recent items.
export function mentionAnswer(json) {
  const list = json && Array.isArray(json.results) ? json.results : [];
  return {
    results: list.filter((r) => r && typeof r === 'object' && !Array.isArray(r)),
    recent: json?.recent === true,
  };
}

// A floating menu at the field's left edge, as wide as the field but at
// least 240 px; below it, unless the room below is short of the assumed
// height and there is more room above. `rect` is the field's bounding box.
export function menuPlacement(rect, viewportHeight) {
  const need = MENU_ASSUMED_HEIGHT + MENU_GAP;
  const below = viewportHeight - rect.bottom;
  const above = rect.top;
  const width = Math.max(rect.width, MENU_MIN_WIDTH);
  if (below < need && above > need) return { left: rect.left, width, bottom: viewportHeight - rect.top + MENU_GAP };
  return { left: rect.left, width, top: rect.bottom + MENU_GAP };
}
