// The stash list's markup: the rail (compose card and intro), the filter bar
// and the feed. Each region renders on its own, so a change to the feed never
// rewrites what the user is typing in the rail.
import { escapeHtml } from '../core/text.js';
import { tagEditorMarkup } from './tag-editor.js';
import {
  listTitle, siteLabel, stashedAgo, kindIcon, isPending, isPublic, listTags, projectsOf, webUrl,
} from './logic.js';

const same = (a, b) => a != null && b != null && String(a).toLocaleLowerCase() === String(b).toLocaleLowerCase();

function introMarkup() {
  return `<div class="st-card st-intro">
    <button type="button" class="st-intro-x" data-st-intro-dismiss title="Dismiss" aria-label="Dismiss">×</button>
    <h3>Keep everything you find in one place</h3>
    <p>Stash is your timeline of the outside world — articles, X posts, videos, and notes you want to keep. Everything you save lands here, ready for you and your agent to act on.</p>
    <h4>Three ways to stash</h4>
    <ol class="st-ways">
      <li><b>Get the browser extension</b> and right-click any link on any page to stash it.</li>
      <li><b>Text Corvane</b>: link your phone, then send any link from your phone and it lands here.</li>
      <li><b>Paste it here</b>: drop a link, or write a note, in the box above and hit Stash it.</li>
    </ol>
    <p class="st-mcp-note">Your AI agents can pull from and add to your stash too — connect <b>Corvane MCP</b> to any LLM.</p>
    <button type="button" class="st-linkbtn" data-st-mcp>Set up MCP</button>
  </div>`;
}

export function railMarkup({ composeTags, introShown }) {
  return `<div class="st-card st-compose">
      <h3>Add to your stash</h3>
      <input type="url" class="st-input" data-st-url placeholder="Paste a link to stash…" autocomplete="off">
      <textarea class="st-input" data-st-note rows="2" placeholder="Optional note — why are you saving this?"></textarea>
      <div class="st-tagzone-host" data-st-taghost="compose">${tagEditorMarkup('compose', composeTags)}</div>
      <button type="button" class="btn-primary st-save" data-st-save>Stash it</button>
    </div>${introShown ? introMarkup() : ''}`;
}

export function filterBarMarkup({ allTags, filterTag, projects, filterProject }) {
  if (!allTags.length && !projects.length) return '';
  let out = '';
  if (projects.length) {
    const options = projects.map((p) => `<option value="${escapeHtml(p.id)}"${String(p.id) === String(filterProject ?? '') ? ' selected' : ''}>${escapeHtml(p.name) || 'Untitled'}</option>`).join('');
    out += `<select class="st-project-filter" data-st-project-filter title="Filter by project" aria-label="Filter by project"><option value="">All projects</option>${options}</select>`;
  }
  if (allTags.length) {
    out += '<span class="st-filter-label">Tags</span>';
    out += allTags.map((t) => `<button type="button" class="st-pill${same(t, filterTag) ? ' active' : ''}" data-st-filter="${escapeHtml(t)}">${escapeHtml(t)}</button>`).join('');
  }
  if (filterTag) out += '<button type="button" class="st-pill st-pill-clear" data-st-filter-clear>Clear ✕</button>';
  return out;
}

function publicToggleMarkup(item) {
  const on = isPublic(item);
  const label = on ? 'Public' : 'Make public';
  const tip = on ? 'Public — on your profile' : 'Make public';
  return `<button type="button" class="st-public-toggle${on ? ' on' : ''}" data-st-togglepublic="${escapeHtml(item.id)}" data-public="${on ? 1 : 0}" title="${tip}">${label}</button>`;
}

export function itemMarkup(item, { publicProfilesEnabled, pendingDelete, now }) {
  const id = escapeHtml(item.id);
  if (pendingDelete !== null && String(pendingDelete) === String(item.id)) {
    return `<div class="st-item st-item-confirm" data-st-row="${id}">
      <span>Delete this stash item? This can’t be undone.</span>
      <span class="st-confirm-actions"><button type="button" class="btn-secondary" data-st-del-cancel>Cancel</button><button type="button" class="btn-danger" data-st-del-confirm="${id}">Delete</button></span>
    </div>`;
  }
  const image = webUrl(item.image_url);
  const thumb = `<div class="st-thumb${isPending(item) ? ' st-pending' : ''}"><i class="bi bi-${kindIcon(item.kind)}"></i>${image ? `<img src="${escapeHtml(image)}" alt="" loading="lazy" onerror="this.remove()">` : ''}</div>`;
  const note = typeof item.note === 'string' && item.note.trim() ? `<div class="st-item-note">${escapeHtml(item.note)}</div>` : '';
  const site = siteLabel(item);
  const meta = `${site ? `${escapeHtml(site)} · ` : ''}${escapeHtml(stashedAgo(item.created_at, now))}`;
  const chips = [
    isPublic(item) ? '<span class="st-globe" title="Public — on your profile"><i class="bi bi-globe2"></i></span>' : '',
    ...listTags(item).map((t) => `<span class="st-chip">${escapeHtml(t)}</span>`),
    ...projectsOf(item).map((p) => `<span class="st-chip st-chip-project" title="Project: ${escapeHtml(p.name)}"><i class="bi bi-folder2"></i>${escapeHtml(p.name)}</span>`),
  ].join('');
  return `<div class="st-item" data-st-row="${id}" data-st-open="${id}" tabindex="0" role="link">
    ${thumb}
    <div class="st-item-body">
      <div class="st-item-title">${escapeHtml(listTitle(item))}</div>
      ${note}
      <div class="st-item-meta">${meta}</div>
      ${chips ? `<div class="st-item-chips">${chips}</div>` : ''}
      <div class="st-item-foot"><code class="st-item-id">${id}</code>${publicProfilesEnabled ? publicToggleMarkup(item) : ''}</div>
    </div>
    <button type="button" class="st-item-del" data-st-del="${id}" title="Delete" aria-label="Delete stash item">×</button>
  </div>`;
}

export const itemsMarkup = (items, opts) => items.map((item) => itemMarkup(item, opts)).join('');

export function moreMarkup({ hasMore, loading }) {
  return hasMore ? `<button type="button" class="btn-secondary st-more" data-st-more${loading ? ' disabled' : ''}>Load more</button>` : '';
}

// The feed below the filter bar: loading, empty, or the items.
export function contentMarkup(state, now) {
  const { items, loading, filterTag } = state;
  if (!items.length) {
    if (loading) return '<div class="st-empty">Loading…</div>';
    if (filterTag) return `<div class="st-empty">No stashed items tagged “${escapeHtml(filterTag)}”.</div>`;
    return `<div class="empty-state st-empty-state"><div class="empty-state-icon"><i class="bi bi-bookmark-heart"></i></div>
      <div class="st-empty-title">Nothing stashed yet</div>
      <div class="empty-state-text">Save your first link with the box on the right — articles, X posts, videos, and notes all land here, newest first.</div></div>`;
  }
  return `<div class="st-items" data-st-items>${itemsMarkup(items, { ...state, now })}</div><div class="st-more-slot" data-st-moreslot>${moreMarkup(state)}</div>`;
}

export function listViewMarkup(state, { introShown, now }) {
  return `<div class="st-layout">
    <aside class="st-rail" data-st-rail>${railMarkup({ composeTags: state.composeTags, introShown })}</aside>
    <section class="st-feed">
      <div class="panel-title">Stash</div>
      <div class="panel-subtitle">Everything you saved from the web, newest first.</div>
      <div class="st-filterbar" data-st-filterbar>${filterBarMarkup(state)}</div>
      <div class="st-content${state.loading ? ' st-busy' : ''}" data-st-content>${contentMarkup(state, now)}</div>
    </section>
  </div>`;
}
