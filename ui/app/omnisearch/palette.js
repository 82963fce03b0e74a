// The palette's list: one render per change of the results, and an in-place
// class swap when only the highlight moves.
import { escapeHtml } from '../core/text.js';
import { CREATE_CHIPS, resultType } from './results.js';

function chipsMarkup() {
  const chips = CREATE_CHIPS.map((c) => `<button type="button" class="omnisearch-chip" data-omni-create="${c.type}" onclick="omniCreate('${c.type}')"><i class="bi ${c.icon}"></i><span>${escapeHtml(c.text)}</span></button>`).join('');
  return `<div class="omnisearch-create-head">Create new</div><div class="omnisearch-chips">${chips}</div>`;
}

function itemMarkup(item, index, active) {
  const t = resultType(item.type);
  const label = escapeHtml(item.label) || 'Untitled';
  const sub = item.sublabel ? `<span class="omnisearch-sublabel">${escapeHtml(item.sublabel)}</span>` : '';
  return `<button type="button" class="omnisearch-item${index === active ? ' active' : ''}" id="omnisearch-option-${index}" role="option" tabindex="-1" aria-selected="${index === active}" data-omni-index="${index}" onclick="omniSelect(${index})" onmouseenter="omniHover(${index})">`
    + `<i class="bi ${t.icon} omnisearch-icon"></i><span class="omnisearch-text"><span class="omnisearch-label">${label}</span>${sub}</span>`
    + `<span class="omnisearch-badge">${escapeHtml(t.badge)}</span></button>`;
}

// The list's markup for a state of the palette's store.
export function listMarkup({ items, active, query, status }) {
  if (!items.length) {
    if (status === 'failed') return '<div class="omnisearch-empty">Could not search.</div>';
    if (status !== 'done') return '<div class="omnisearch-empty">Searching…</div>';
    if (!query) return '<div class="omnisearch-empty">No matches.</div>';
    return `<div class="omnisearch-empty">No results for <b>${escapeHtml(query)}</b></div><div class="omnisearch-create">${chipsMarkup()}</div>`;
  }
  // The results are the listbox; the create chips below it are plain buttons.
  const rows = items.map((item, i) => itemMarkup(item, i, active)).join('');
  const footer = query ? `<div class="omnisearch-footer">${chipsMarkup()}</div>` : '';
  return `<div id="omnisearch-options" class="omnisearch-options" role="listbox" aria-label="Results">${rows}</div>${footer}`;
}

// The search field tells a screen reader whether results are shown and
// which of them the arrow keys have highlighted.
function announce(active) {
  const input = document.getElementById('omnisearch-input');
  if (!input) return;
  const options = document.getElementById('omnisearch-options');
  input.setAttribute('aria-expanded', String(Boolean(options)));
  if (options && active >= 0 && document.getElementById(`omnisearch-option-${active}`)) {
    input.setAttribute('aria-activedescendant', `omnisearch-option-${active}`);
  } else {
    input.removeAttribute('aria-activedescendant');
  }
}

export function renderList(state) {
  const list = document.getElementById('omnisearch-list');
  if (list) list.innerHTML = listMarkup(state);
  announce(state.active);
}

export function clearList() {
  const list = document.getElementById('omnisearch-list');
  if (list) list.innerHTML = '';
  announce(-1);
}

// Moves the highlight without rebuilding the rows; scrolls it into view
// when a key moved it.
export function patchHighlight(previous, active, { scroll }) {
  const list = document.getElementById('omnisearch-list');
  if (!list) return;
  const row = (i) => (i >= 0 ? list.querySelector(`[data-omni-index="${i}"]`) : null);
  const old = row(previous);
  if (old) {
    old.classList.remove('active');
    old.setAttribute('aria-selected', 'false');
  }
  const now = row(active);
  if (now) {
    now.classList.add('active');
    now.setAttribute('aria-selected', 'true');
    if (scroll && typeof now.scrollIntoView === 'function') now.scrollIntoView({ block: 'nearest' });
  }
  announce(active);
}
