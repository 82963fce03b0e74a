// The sidebar's stored choices and the Navigator's visibility rule, free of
// the page.

export const WIDTH_MIN = 180;
export const WIDTH_MAX = 460;
export const NAV_MIN = 120;
export const NAV_RESERVE = 240; // what the Navigator leaves of the sidebar's height
export const TAB_MARGIN = 8;
export const TAB_DRAG_THRESHOLD = 4;
export const PICKER_OPEN_DELAY_MS = 1500;
export const PICKER_CLOSE_DELAY_MS = 200;
export const PICKER_OFFSET = 8;

// Items shown by default only when they are available ("agents" once there
// is an agent; "inbox" never by itself).
export const SOFT_DEFAULT = new Set(['agents', 'inbox']);

const list = (v) => (Array.isArray(v) ? v.filter((x) => typeof x === 'string') : []);

export function readPrefs(raw) {
  let v = null;
  try {
    v = typeof raw === 'string' ? JSON.parse(raw) : raw;
  } catch {
    v = null;
  }
  if (!v || typeof v !== 'object' || Array.isArray(v)) return { order: [], hidden: [], revealed: [] };
  return { order: list(v.order), hidden: list(v.hidden), revealed: list(v.revealed) };
}

export function isVisible(id, prefs, available) {
  if (prefs.hidden.includes(id)) return false;
  if (SOFT_DEFAULT.has(id)) return available(id) || prefs.revealed.includes(id);
  return true;
}

// The items in the stored order: first the stored ids that exist (each once),
// then the rest in their present order.
export function orderIds(present, order) {
  const out = [];
  for (const id of order) if (present.includes(id) && !out.includes(id)) out.push(id);
  for (const id of present) if (!out.includes(id)) out.push(id);
  return out;
}

// The preferences the settings dialog stands for: [{id, shown}] in its order.
export function prefsFromDialog(rows, available) {
  const prefs = { order: [], hidden: [], revealed: [] };
  for (const { id, shown } of rows) {
    prefs.order.push(id);
    const soft = SOFT_DEFAULT.has(id);
    if (shown && soft && !available(id)) prefs.revealed.push(id);
    if (!shown && !(soft && !available(id))) prefs.hidden.push(id);
  }
  return prefs;
}

export function readWidth(raw) {
  const n = Number.parseInt(String(raw ?? ''), 10);
  if (!Number.isFinite(n) || String(n) !== String(raw).trim()) return null;
  return clampWidth(n);
}

export const clampWidth = (w) => Math.min(WIDTH_MAX, Math.max(WIDTH_MIN, w));

// The Navigator section's height: at least 120, at most the sidebar's inner
// height less 240 (never below 120).
export function clampNavHeight(h, sidebarInner) {
  const max = Math.max(NAV_MIN, sidebarInner - NAV_RESERVE);
  return Math.min(max, Math.max(NAV_MIN, Math.round(h)));
}

// The collapsed-sidebar tab's top within the body.
export function tabTop(stored, bodyHeight, tabHeight) {
  const n = Number(stored);
  const wanted = stored !== null && stored !== undefined && stored !== '' && Number.isFinite(n) ? n : 0.7 * bodyHeight;
  const max = Math.max(TAB_MARGIN, bodyHeight - tabHeight - TAB_MARGIN);
  return Math.min(max, Math.max(TAB_MARGIN, wanted));
}

// Where the picker goes beside the tab, kept inside the window.
export function pickerPosition(tabRect, pickerHeight, windowHeight) {
  let top = tabRect.top;
  if (top + pickerHeight > windowHeight - PICKER_OFFSET) top = tabRect.bottom - pickerHeight;
  top = Math.min(windowHeight - pickerHeight - PICKER_OFFSET, Math.max(PICKER_OFFSET, top));
  return { left: tabRect.right + PICKER_OFFSET, top: Math.max(PICKER_OFFSET, top) };
}
