// The composer's three menus (model, templates, MCP servers): one open at a
// time, their open flags in chatStore, closed by an outside click.
import { chatStore } from './store.js';

const MENUS = {
  model: { flag: 'modelMenuOpen', menu: 'qc-model-menu', button: 'qc-model-btn' },
  template: { flag: 'templateMenuOpen', menu: 'qc-tmpl-menu', button: 'qc-tmpl-btn' },
  mcp: { flag: 'mcpMenuOpen', menu: 'qc-mcp-menu', button: 'qc-mcp-btn' },
};

export const menuIsOpen = (name) => Boolean(chatStore.get()[MENUS[name].flag]);

function show(name, open) {
  const { flag, menu, button } = MENUS[name];
  chatStore.set({ [flag]: open });
  document.getElementById(menu)?.classList.toggle('hidden', !open);
  document.getElementById(button)?.setAttribute('aria-expanded', String(open));
}

// Opens one menu and closes the others, or closes it.
export function setMenuOpen(name, open) {
  if (open) for (const other of Object.keys(MENUS)) if (other !== name && menuIsOpen(other)) show(other, false);
  show(name, open);
}

// After the composer was drawn again: the menus follow their flags.
export function syncMenus() {
  for (const name of Object.keys(MENUS)) {
    document.getElementById(MENUS[name].menu)?.classList.toggle('hidden', !menuIsOpen(name));
  }
}

// A click on an element that its own handler just replaced (a menu redrawn
// by the click) happened inside: it no longer has a place to be outside of.
function inside(target, id) {
  if (target && target.isConnected === false) return true;
  const el = document.getElementById(id);
  return Boolean(el && target && el.contains(target));
}

// What an outside click closes: each menu unless the click was in it or on
// its button.
export const menuClosers = Object.keys(MENUS).map((name) => ({
  inside: (t) => inside(t, MENUS[name].menu) || inside(t, MENUS[name].button),
  close: () => {
    if (menuIsOpen(name)) setMenuOpen(name, false);
  },
  open: () => (menuIsOpen(name) ? document.getElementById(MENUS[name].menu) : null),
}));
