// The panel host and its router. Features register the panels they own;
// a name without a registered panel shows a placeholder.
import { pageState } from '../core/state.js';
import { trackEvent } from '../core/analytics.js';
import { callFeatureQuietly } from '../core/features.js';

const panels = new Map(); // name -> {render(): markup, load?(): void}

export function registerPanel(name, panel) {
  panels.set(name, panel);
}

export function renderPanel(name) {
  const host = document.getElementById('main-content');
  if (!host) return;
  const panel = panels.get(name);
  if (panel) {
    host.innerHTML = panel.render();
  } else {
    host.innerHTML = '<p class="text-muted coming-soon">Coming soon.</p>';
  }
  host.style.transition = '';
  host.style.opacity = '0';
  requestAnimationFrame(() => {
    host.style.transition = 'opacity 0.18s ease';
    host.style.opacity = '1';
  });
  if (panel && typeof panel.load === 'function') {
    try {
      const out = panel.load();
      if (out && typeof out.catch === 'function') out.catch((e) => console.error('[BF] panel load failed:', name, e));
    } catch (e) {
      console.error('[BF] panel load failed:', name, e);
    }
  }
}

export function switchPanel(name) {
  const from = pageState.panel;
  if (name !== from) trackEvent('desktop_panel_switched', { panel: name, from });
  if (from === 'runbooks' && name !== 'runbooks') callFeatureQuietly('runbooksStopDetailTimers');
  if (from === 'quickChat' && name !== 'quickChat') callFeatureQuietly('quickChatMoveTurnToBackground');
  if (from === 'computer' && name !== 'computer') callFeatureQuietly('computerTeardown');
  pageState.panel = name;
  for (const item of document.querySelectorAll('.sidebar-item')) {
    item.classList.toggle('active', item.getAttribute('data-panel') === name);
  }
  renderPanel(name);
}
