// The project-template dialogs' markup: the browse grid and the pre-flight.
import { escapeHtml, safeHref } from '../core/text.js';
import { templateIcon, cardApps, appState, groupsOf, requiredAppsOf } from './template-logic.js';

function iconMarkup(icon) {
  const i = templateIcon(icon);
  return i.emoji ? `<span class="pjt-icon pjt-emoji">${escapeHtml(i.emoji)}</span>` : `<span class="pjt-icon"><i class="bi ${i.icon}"></i></span>`;
}

function logoMarkup(app) {
  const src = safeHref(app.logo);
  return src !== '#' && /^https?:/i.test(src) ? `<img class="pjt-logo" src="${escapeHtml(src)}" alt="" onerror="this.remove()">` : '';
}

const appName = (app) => escapeHtml(app.name || app.slug) || 'App';
const slugAttr = (app) => escapeHtml(String(app.slug ?? '').toLowerCase());

export function appChipMarkup(app, connected) {
  switch (appState(app, connected)) {
    case 'missing': return `<span class="pjt-chip pjt-missing" title="Unavailable">${appName(app)}</span>`;
    case 'included': return `<span class="pjt-chip pjt-connected">${logoMarkup(app)}${appName(app)}<i class="bi bi-check-circle"></i></span>`;
    case 'connected': return `<span class="pjt-chip pjt-connected">${logoMarkup(app)}${appName(app)}<i class="bi bi-check-circle-fill"></i></span>`;
    default: return `<span class="pjt-chip">${logoMarkup(app)}${appName(app)}<button type="button" class="pjt-connect" data-pjt-connect="${slugAttr(app)}">Connect</button></span>`;
  }
}

const header = (title) => `<div class="quick-overlay-header"><span class="quick-overlay-title">${title}</span><button class="quick-overlay-close" type="button" data-pjt-close title="Close">✕</button></div>`;

export function browseMarkup(categories, connected, { loading }) {
  let body;
  if (loading) body = '<div class="pjt-loading">Loading…</div>';
  else if (!categories.some((c) => c.templates.length)) body = '<div class="pjt-empty">No project templates are available yet.</div>';
  else {
    body = categories.map((c, ci) => (c.templates.length ? `<div class="pjt-category"><h3>${escapeHtml(c.name)}</h3><div class="pjt-grid">${c.templates.map((t, ti) => `
      <div class="pjt-card" data-pjt-open="${ci}:${ti}" role="button" tabindex="0">
        <div class="pjt-card-head">${iconMarkup(t.icon)}<span class="pjt-card-name">${escapeHtml(t.name) || 'Untitled'}</span></div>
        <div class="pjt-card-summary">${escapeHtml(t.summary)}</div>
        <div class="pjt-chips">${cardApps(t).map((a) => appChipMarkup(a, connected)).join('')}</div>
      </div>`).join('')}</div></div>` : '')).join('');
  }
  return `${header('Project templates')}<div class="quick-overlay-body">
    <p class="pjt-intro">Pick a starter to kick off a project. You can edit everything before anything is created.</p>
    <div class="pjt-body">${body}</div>
    <div class="bf-modal-actions"><button type="button" class="btn-secondary" data-pjt-close>Close</button></div></div>`;
}

function optionMarkup(group, app, chosen, connected) {
  const state = appState(app, connected);
  const slug = String(app.slug ?? '');
  const on = chosen === slug;
  const stateText = { missing: '<span class="pjt-state">unavailable</span>', included: '<span class="pjt-state">included</span>', connected: '<span class="pjt-state pjt-ok">connected</span>' }[state]
    ?? `<button type="button" class="pjt-connect" data-pjt-connect="${slugAttr(app)}">Connect</button>`;
  return `<label class="pjt-option${state === 'missing' ? ' disabled' : ''}${on ? ' chosen' : ''}" data-pjt-option="${escapeHtml(group.id)}" data-slug="${escapeHtml(slug)}">
    <input type="radio" name="pjt-g-${escapeHtml(group.id)}"${on ? ' checked' : ''}${state === 'missing' ? ' disabled' : ''}>
    ${app.kind === 'mcp' ? '<span class="pjt-mcp">MCP</span>' : ''}${logoMarkup(app)}<span class="pjt-option-name">${appName(app)}</span>${stateText}</label>`;
}

export function preflightMarkup(template, { connected, choices, prompt, wizardEnabled }) {
  const groups = groupsOf(template).map((g) => `<div class="pjt-group"><div class="pjt-group-head">${escapeHtml(g.label)}${g.required ? '' : ' <span class="pjt-optional">optional</span>'}</div>
    ${g.options.map((o) => optionMarkup(g, o, choices[String(g.id)], connected)).join('')}</div>`).join('');
  const required = requiredAppsOf(template);
  const notes = template.customization_notes ? `<div class="pjt-notes">${escapeHtml(template.customization_notes)}</div>` : '';
  const startAttrs = wizardEnabled ? '' : ' disabled title="Project creation is not enabled yet."';
  return `${header('Project templates')}<div class="quick-overlay-body">
    <button type="button" class="pjt-back" data-pjt-browse><i class="bi bi-arrow-left"></i> All templates</button>
    <div class="pjt-pf-head">${iconMarkup(template.icon)}<h3>${escapeHtml(template.name) || 'Untitled'}</h3></div>
    <p class="pjt-summary">${escapeHtml(template.summary)}</p>
    ${groups}
    ${required.length ? `<div class="pjt-section-label">Apps this template needs</div><div class="pjt-chips">${required.map((a) => appChipMarkup(a, connected)).join('')}</div>` : ''}
    <label class="pjt-section-label" for="pjt-prompt">Starter prompt</label>
    <textarea id="pjt-prompt" class="pjt-input" rows="5" placeholder="Describe what you want…">${escapeHtml(prompt)}</textarea>
    ${notes}
    <div class="bf-modal-actions"><button type="button" class="btn-secondary" data-pjt-browse>Back</button><button type="button" class="btn-primary" data-pjt-start${startAttrs}>Start project</button></div></div>`;
}

export function quickMenuItemsMarkup(entries) {
  if (!entries.length) return '<div class="qc-projtmpl-empty">No project templates yet.</div>';
  return entries.map(({ template, category, index }) => {
    const i = templateIcon(template.icon);
    const icon = i.emoji ? `<span class="pjt-emoji">${escapeHtml(i.emoji)}</span>` : `<i class="bi ${i.icon}"></i>`;
    return `<button type="button" class="qc-projtmpl-item" onclick="pjtOpenPreflight(${category}, ${index})">${icon}<span>${escapeHtml(template.name) || 'Untitled'}</span></button>`;
  }).join('');
}

export function pickerMarkup(enabled) {
  return `<div id="qc-projtmpl-wrap" class="qc-projtmpl-wrap${enabled ? '' : ' hidden'}">
    <button id="qc-projtmpl-btn" type="button" class="qc-projtmpl-btn" title="Project templates" aria-label="Project templates" onclick="quickChatToggleProjTmplMenu()"><i class="bi bi-easel"></i></button>
    <div id="qc-projtmpl-menu" class="qc-projtmpl-menu hidden">
      <button type="button" class="qc-projtmpl-item qc-projtmpl-browse" onclick="pjtOpenBrowse()"><i class="bi bi-grid"></i><span>Browse all templates</span></button>
      <div id="qc-projtmpl-list"></div>
    </div></div>`;
}
