// The panel host and its router. Features register the panels they own;
// a name without a registered panel shows a placeholder.
import { pageState } from '../core/state.js';
import { trackEvent } from '../core/analytics.js';
import { panel as registeredPanel } from '../core/registry.js';

// Runs a panel step; the promise settles when the step has (never rejects).
function runQuietly(step, what, name) {
  try {
    return Promise.resolve(step()).catch((e) => console.error(`[BF] panel ${what} failed:`, name, e));
  } catch (e) {
    console.error(`[BF] panel ${what} failed:`, name, e);
    return Promise.resolve();
  }
}

// Renders a panel and runs its load; the promise settles when the load has,
// so a caller can open an item once the panel is ready.
export function renderPanel(name) {
  const host = document.getElementById('main-content');
  if (!host) return Promise.resolve();
  const panel = registeredPanel(name);
  host.innerHTML = panel ? panel.render() : '<p class="text-muted coming-soon">Coming soon.</p>';
  host.style.transition = '';
  host.style.opacity = '0';
  requestAnimationFrame(() => {
    host.style.transition = 'opacity 0.18s ease';
    host.style.opacity = '1';
  });
  if (panel && typeof panel.load === 'function') return runQuietly(() => panel.load(), 'load', name);
  return Promise.resolve();
}

// The item of the panel on screen: highlighted, and announced as current.
export function markCurrent(item, current) {
  item.classList.toggle('active', current);
  if (current) item.setAttribute('aria-current', 'page');
  else item.removeAttribute('aria-current');
}

export function switchPanel(name) {
  const from = pageState.panel;
  if (name !== from) {
    trackEvent('desktop_panel_switched', { panel: name, from });
    const leaving = registeredPanel(from);
    if (leaving && typeof leaving.leave === 'function') runQuietly(() => leaving.leave(name), 'leave', from);
  }
  pageState.panel = name;
  for (const item of document.querySelectorAll('.sidebar-item')) {
    markCurrent(item, item.getAttribute('data-panel') === name);
  }
  return renderPanel(name);
}

// A Ctrl/Cmd+key that switches to a panel, for the feature that owns it.
export function panelKey(key, panelName) {
  return {
    order: 70,
    handle(e, ctx) {
      if (!ctx.mod || e.key !== key) return false;
      e.preventDefault();
      switchPanel(panelName);
      return true;
    },
  };
}
