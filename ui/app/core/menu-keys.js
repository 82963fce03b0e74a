// Arrow keys in a menu. A list marked role="menu" moves the focus among its
// items with Up and Down (round from the last to the first) and Home/End,
// as desktop menus do; Tab still leaves it. A menu's search field names its
// list with data-menu-for="<list id>" and hands Up/Down into it, so typing
// to filter and then picking works without the mouse.
const ITEMS = '[role="menuitem"], [role="menuitemradio"], [role="menuitemcheckbox"]';
const FIELD_KEYS = new Set(['ArrowDown', 'ArrowUp']);
const LIST_KEYS = new Set([...FIELD_KEYS, 'Home', 'End']);

// The index the focus moves to among `count` items from `current` (-1 when
// the focus is not on an item yet), or -1 for no move.
export function nextMenuIndex(count, current, key) {
  if (count <= 0) return -1;
  switch (key) {
    case 'ArrowDown': return current < 0 ? 0 : (current + 1) % count;
    case 'ArrowUp': return current < 0 ? count - 1 : (current - 1 + count) % count;
    case 'Home': return 0;
    case 'End': return count - 1;
    default: return -1;
  }
}

// The items of `menu` that can take the focus: its own (not a nested
// menu's), shown and enabled.
export function menuItems(menu) {
  return [...menu.querySelectorAll(ITEMS)].filter((el) => el.closest('[role="menu"]') === menu
    && !el.closest('[hidden], .hidden') && el.getAttribute('aria-disabled') !== 'true');
}

function menuOf(target) {
  const field = target.getAttribute?.('data-menu-for');
  if (field) return { menu: document.getElementById(field), fromField: true };
  return { menu: target.closest?.('[role="menu"]') ?? null, fromField: false };
}

export function onMenuKey(e) {
  if (e.defaultPrevented || e.ctrlKey || e.metaKey || e.altKey || e.isComposing) return;
  const target = e.target;
  if (!target || target.nodeType !== 1 || !LIST_KEYS.has(e.key)) return;
  const { menu, fromField } = menuOf(target);
  if (!menu || menu.getAttribute('role') !== 'menu' || (fromField && !FIELD_KEYS.has(e.key))) return;
  const items = menuItems(menu);
  const current = fromField ? -1 : items.indexOf(target.closest(ITEMS));
  const next = nextMenuIndex(items.length, current, e.key);
  if (next < 0) return;
  e.preventDefault();
  items[next].focus();
}

export function wireMenuKeys(root = document) {
  root.addEventListener('keydown', onMenuKey);
}
