// The sidebar: collapse and width, the Navigator's order and visibility with
// its settings dialog, the Navigator/History split, and the tab that stands
// in for the collapsed sidebar.
import { register } from '../core/registry.js';
import { agentStore } from '../agents/index.js';
import { appSplitterDown, restoreLayout, restoreNavHeight, toggleAppSidebar, updateNavShift, wireNavSplit } from './layout.js';
import {
  applyNavigatorPrefs, captureDefaultOrder, desktopNavSettingsReset, onNavSettingsClick, openNavSettings, setAvailability,
} from './navigator.js';
import { closePicker, placeTab, wireTab } from './tab.js';
import './sidebar.css';

export { applyNavigatorPrefs };
// The stored collapse and width, put back (after Pages' focus mode).
export { restoreLayout as restoreSidebarLayout };

let wired = false;

// Every time the app screen shows: restore and apply; listeners once per page.
export function setupSidebar() {
  restoreLayout();
  if (!wired) {
    wired = true;
    wireTab();
    captureDefaultOrder();
    document.getElementById('sidebar-nav-settings')?.addEventListener('click', openNavSettings);
    wireNavSplit();
    restoreNavHeight();
    window.addEventListener('resize', updateNavShift);
  }
  placeTab();
  applyNavigatorPrefs();
}

setAvailability((id) => id === 'agents' && agentStore.get().agents.length > 0);
// A new agent list (or a failed load) re-applies the Navigator.
agentStore.subscribe(() => applyNavigatorPrefs());

register({
  name: 'sidebar',
  handlers: {
    toggleAppSidebar: () => {
      closePicker();
      toggleAppSidebar();
    },
    appSplitterDown,
    desktopNavSettingsReset,
  },
  clicks: [onNavSettingsClick],
  keys: [{ order: 5, handle: (e, ctx) => !ctx.mod && e.key === 'Escape' && closePicker() }],
  hooks: { appScreen: setupSidebar },
});
