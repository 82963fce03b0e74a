// The projects panel's markup: the list of cards and one project's dashboard.
import { escapeHtml } from '../core/text.js';
import { KINDS, itemLabel, itemMeta, projectColour, projectCountText } from './logic.js';

const dot = (color, cls = 'prj-dot') => `<span class="${cls}" style="background:${escapeHtml(projectColour(color))}"></span>`;
const count = (counts, type) => {
  const n = Number(counts?.[type]);
  return Number.isFinite(n) && n > 0 ? n : 0;
};

export const PANEL_MARKUP = '<div class="panel-title">Projects</div><div id="projects-root" class="prj-root"><div class="prj-loading">Loading projects…</div></div>';

function cardMarkup(p) {
  const counts = KINDS.map((k) => `<span class="prj-count-chip" title="${k.label}"><i class="bi bi-${k.icon}"></i>${count(p.counts, k.type)}</span>`).join('');
  return `<div class="prj-card" data-open="${escapeHtml(p.id)}" role="button" tabindex="0">
    <div class="prj-card-head">${dot(p.color)}<span class="prj-card-name">${escapeHtml(p.name) || 'Untitled'}</span></div>
    <div class="prj-card-desc">${escapeHtml(p.description)}</div>
    <div class="prj-card-counts">${counts}</div>
  </div>`;
}

export function listMarkup({ projects, wizardEnabled }) {
  const toolbar = `<div class="prj-toolbar"><span class="prj-count">${projectCountText(projects.length)}</span><span class="prj-toolbar-actions">`
    + (wizardEnabled ? '<button type="button" class="btn-secondary" data-action="wizard"><i class="bi bi-stars"></i> Create with AI</button>' : '')
    + '<button type="button" class="btn-primary" data-action="new"><i class="bi bi-plus-lg"></i> New Project</button></span></div>';
  if (!projects.length) {
    return `${toolbar}<div class="empty-state"><div class="empty-state-icon"><i class="bi bi-collection"></i></div><div class="prj-empty-title">No projects yet.</div><div class="empty-state-text">Create one to group related tasks, files, pages, and chats.</div></div>`;
  }
  return `${toolbar}<div class="prj-grid">${projects.map(cardMarkup).join('')}</div>`;
}

export const errorMarkup = (text) => `<div class="prj-error">${escapeHtml(text)}</div>`;

export function headMarkup(project) {
  return `${dot(project.color, 'prj-dot prj-dot-lg')}<div class="prj-head-text"><h2 class="prj-name">${escapeHtml(project.name) || 'Untitled'}</h2>`
    + `${project.description ? `<div class="prj-desc">${escapeHtml(project.description)}</div>` : ''}</div>`
    + '<div class="prj-head-actions"><button type="button" class="btn-secondary" data-action="edit"><i class="bi bi-pencil"></i> Edit</button>'
    + '<button type="button" class="btn-remove" data-action="delete"><i class="bi bi-trash"></i> Delete</button></div>';
}

function rowMarkup(kind, item) {
  const meta = itemMeta(kind.type, item);
  return `<div class="prj-row" data-open-item="${escapeHtml(item.id)}" data-kind="${kind.key}" role="button" tabindex="0">`
    + `<span class="prj-row-label">${escapeHtml(itemLabel(kind.type, item))}</span>${meta ? `<span class="prj-row-meta">${escapeHtml(meta)}</span>` : ''}`
    + `<button type="button" class="prj-remove" data-remove="${escapeHtml(item.id)}" data-kind="${kind.key}" title="Remove from project" aria-label="Remove from project">×</button></div>`;
}

export function sectionInnerMarkup(kind, section) {
  const items = Array.isArray(section?.items) ? section.items.filter((x) => x && x.id !== undefined && x.id !== null) : [];
  const total = Number(section?.total) || 0;
  const title = kind.key === 'chats'
    ? `<span class="prj-section-title">${kind.label}</span>`
    : `<span class="prj-section-title prj-section-link" role="button" tabindex="0" data-open-section="${kind.key}" title="View all ${kind.label} in this project">${kind.label}<i class="bi bi-chevron-right prj-chev"></i></span>`;
  const head = `<div class="prj-section-head"><i class="bi bi-${kind.icon}"></i>${title}<span class="prj-pill">${total}</span>`
    + `<button type="button" class="prj-add" data-add="${kind.key}" title="Add ${kind.label}" aria-label="Add ${kind.label}"><i class="bi bi-plus-lg"></i></button></div>`;
  const body = items.length ? items.map((i) => rowMarkup(kind, i)).join('') : '<div class="prj-nothing">Nothing here yet.</div>';
  const more = total > items.length ? `<div class="prj-more">+${total - items.length} more</div>` : '';
  return `${head}<div class="prj-section-items">${body}</div>${more}`;
}

export function dashboardMarkup({ project, sections }) {
  const parts = KINDS.map((k) => `<section class="prj-section" data-section="${k.key}">${sectionInnerMarkup(k, sections?.[k.key])}</section>`).join('');
  return `<button type="button" class="prj-back" data-action="back"><i class="bi bi-arrow-left"></i> All projects</button>`
    + `<div class="prj-dash-head" data-prj-head>${headMarkup(project)}</div><div class="prj-sections">${parts}</div>`;
}
