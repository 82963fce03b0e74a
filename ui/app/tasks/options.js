// The option lists of the task pickers (board filters, the editor, and the
// e-mail inboxes' runbook picker).
import { escapeHtml } from '../core/text.js';
import { taskStore } from './store.js';
import { ASSIGNEE_BUILTIN, ASSIGNEE_UNASSIGNED_ONLY, ICONS, PRIORITIES, SORT_ORDERS, STATUSES, memberDisplayName } from './vocabulary.js';
import { priorityPill } from './card.js';

const list = (v) => (Array.isArray(v) ? v : []);
const muted = (text) => `<span class="task-muted">${escapeHtml(text)}</span>`;

function people(meta) {
  const agents = list(meta.agents).map((a) => ({
    value: `agent:${a?.id ?? ''}`,
    html: `<i class="${ICONS.agent}"></i> ${escapeHtml(a?.display_name)}`,
    group: 'Agents',
  }));
  const members = list(meta.members).map((m) => ({
    value: `user:${m?.id ?? ''}`,
    html: `<i class="${ICONS.person}"></i> ${escapeHtml(memberDisplayName(m))}`,
    group: 'Team members',
  }));
  return [...agents, ...members];
}

export function assigneeFilterOptions(meta = taskStore.get().meta) {
  return [
    { value: '', label: 'All assignees' },
    { value: ASSIGNEE_UNASSIGNED_ONLY, html: muted('— Unassigned only') },
    ...people(meta),
  ];
}

export function assigneeEditorOptions(meta = taskStore.get().meta) {
  return [
    { value: '', html: muted('— Unassigned') },
    { value: ASSIGNEE_BUILTIN, html: `<i class="${ICONS.assistant}"></i> Corvane` },
    ...people(meta),
  ];
}

export function tagOptions(meta = taskStore.get().meta) {
  return [{ value: '', label: 'All tags' }, ...list(meta.tags).map((t) => ({ value: String(t), label: String(t) }))];
}

export function statusOptions() {
  return STATUSES.map((s) => ({
    value: s.key,
    html: `<span class="task-status-dot" style="background:${s.color}"></span>${escapeHtml(s.label)}`,
  }));
}

export function priorityOptions() {
  return PRIORITIES.map((p) => ({ value: p.key, html: priorityPill(p.key) }));
}

export function priorityFilterOptions() {
  return [{ value: '', label: 'All priorities' }, ...priorityOptions()];
}

export function projectOptions({ includeNone = false, noneLabel = 'All projects', sectioned = false } = {}, meta = taskStore.get().meta) {
  const first = { value: '', label: includeNone ? noneLabel : 'All projects' };
  const projects = list(meta.projects).filter((p) => p && p.id !== undefined && p.id !== null);
  const option = (p, group) => ({ value: String(p.id), label: String(p.name ?? ''), ...(group ? { group } : {}) });
  const byId = new Map(projects.map((p) => [String(p.id), p]));
  const recent = list(meta.recentProjectIds).map(String).filter((id, i, all) => byId.has(id) && all.indexOf(id) === i);
  if (sectioned && recent.length) {
    const rest = projects.filter((p) => !recent.includes(String(p.id)));
    return [first, ...recent.map((id) => option(byId.get(id), 'Last used')), ...rest.map((p) => option(p, 'All projects'))];
  }
  return [first, ...projects.map((p) => option(p))];
}

export function sortOptions() {
  return SORT_ORDERS.map((s) => ({ value: s.key, label: s.label }));
}
