// A card of the board and its column: markup built from the task record,
// and the signature that tells reconciliation whether a card must be redrawn.
import { escapeHtml } from '../core/text.js';
import { stripMentionTokens } from '../core/mentions.js';
import { ICONS, STATUSES, memberDisplayName, priorityLabel, statusColor } from './vocabulary.js';
import { warmupStrip } from './warmup.js';

const list = (v) => (Array.isArray(v) ? v : []);
const text = (v) => (v === null || v === undefined ? '' : String(v));
const plural = (n, one, many) => (n === 1 ? one : many);

export function taskCardSignature(task, showProjectBadge) {
  const project = task.project && typeof task.project === 'object'
    ? `${text(task.project.id)}:${text(task.project.name)}:${text(task.project.color)}` : '';
  return [
    task.title, task.description, task.status, task.priority,
    task.assignee_user_id, task.assignee_agent_id, task.assignee_builtin,
    list(task.tags).join(','), task.pinned ? '1' : '0',
    task.builtin_run_state, task.builtin_activate_at, task.attachment_count,
    list(task.associated_tasks).length, list(task.repositories).join(','),
    project, showProjectBadge ? '1' : '0', task.updated_at,
  ].map(text).join('|');
}

function icon(cls, title, aria = title) {
  return `<i class="bi ${cls} task-card-icon" role="img" title="${escapeHtml(title)}" aria-label="${escapeHtml(aria)}"></i>`;
}

function topIcons(task) {
  let out = '';
  if (task.pinned) out += icon('bi-pin-angle-fill', 'Pinned to top');
  const assoc = list(task.associated_tasks);
  if (assoc.length) {
    out += icon('bi-diagram-3', `${assoc.length} associated task${plural(assoc.length, '', 's')}: ${assoc.map((a) => text(a?.id)).join(', ')}`);
  }
  const repos = list(task.repositories);
  if (repos.length) out += icon('bi-github', `${repos.length} repositor${plural(repos.length, 'y', 'ies')}: ${repos.join(', ')}`);
  const files = Number(task.attachment_count) || 0;
  if (files) out += icon('bi-paperclip', `${files} attached file${plural(files, '', 's')}`);
  if (task.schedule && typeof task.schedule === 'object') {
    const title = text(task.schedule.summary) || 'Recurring';
    out += task.schedule.enabled === false
      ? icon('bi-pause-circle', title, 'Schedule paused')
      : icon('bi-arrow-repeat', title, 'Recurring schedule');
  }
  return out;
}

// The first 80 characters of the description without mention tokens.
export function cardDescription(description) {
  const plain = stripMentionTokens(text(description));
  const chars = [...plain];
  return chars.length > 80 ? `${chars.slice(0, 80).join('')}…` : plain;
}

function assigneeMarkup(task, meta) {
  if (task.assignee_builtin) return `<i class="${ICONS.assistant}"></i><span>Corvane</span>`;
  if (task.assignee_agent_id) {
    const agent = list(meta.agents).find((a) => text(a?.id) === text(task.assignee_agent_id));
    return `<i class="${ICONS.agent}"></i><span>${escapeHtml(agent?.display_name || 'Agent')}</span>`;
  }
  if (task.assignee_user_id) {
    const member = list(meta.members).find((m) => text(m?.id) === text(task.assignee_user_id));
    return `<i class="${ICONS.person}"></i><span>${escapeHtml(memberDisplayName(member) || 'Member')}</span>`;
  }
  return '<span class="task-muted">— Unassigned</span>';
}

export function priorityPill(priority) {
  return `<span class="task-priority task-priority-${escapeHtml(priority)}">${escapeHtml(priorityLabel(priority))}</span>`;
}

const HEX_COLOUR = /^#[0-9a-fA-F]{3,8}$/;

function projectBadge(project) {
  if (!project || typeof project !== 'object' || !text(project.name)) return '';
  const colour = text(project.color).trim();
  const dot = HEX_COLOUR.test(colour) ? colour : 'var(--accent)';
  return `<span class="task-project-badge" title="Project: ${escapeHtml(project.name)}">`
    + `<span class="task-project-dot" style="background:${escapeHtml(dot)}"></span>${escapeHtml(project.name)}</span>`;
}

// The inside of a card (the element itself carries id and signature).
export function cardInner(task, { meta, showProjectBadge }, now = Date.now()) {
  const desc = cardDescription(task.description);
  const priority = task.priority && task.priority !== 'none'
    ? `<span class="task-card-priority" title="Priority: ${escapeHtml(priorityLabel(task.priority))}">${priorityPill(task.priority)}</span>` : '';
  const tags = list(task.tags).slice(0, 3).map((t) => `<span class="task-card-tag">${escapeHtml(t)}</span>`).join('');
  const id = text(task.id);
  return `<div class="task-card-top"><span class="task-card-title">${escapeHtml(task.title)}</span>${topIcons(task)}</div>`
    + (desc ? `<div class="task-card-desc">${escapeHtml(desc)}</div>` : '')
    + `<div class="task-card-meta"><span class="task-card-assignee">${assigneeMarkup(task, meta)}</span>${priority}</div>`
    + warmupStrip(task, now)
    + `<div class="task-card-footer"><code class="task-card-id" role="button" tabindex="0" data-copy-id="${escapeHtml(id)}" title="Click to copy: ${escapeHtml(id)}">${escapeHtml(id)}</code>`
    + (showProjectBadge ? projectBadge(task.project) : '') + tags + '</div>';
}

export function cardMarkup(task, view, now) {
  return `<div class="task-card" role="link" tabindex="0" data-task-id="${escapeHtml(text(task.id))}" data-sig="${escapeHtml(taskCardSignature(task, view.showProjectBadge))}">${cardInner(task, view, now)}</div>`;
}

// The statuses shown as columns, in board order.
export function visibleStatuses({ hideDone, hideLater }) {
  return STATUSES.filter((s) => !(s.key === 'done' && hideDone) && !(s.key === 'later' && hideLater));
}

export function tasksOfStatus(tasks, status) {
  return tasks.filter((t) => t && t.status === status);
}

export function columnMarkup(status, tasks, view, now) {
  const mine = tasksOfStatus(tasks, status.key);
  // An empty body has no child nodes at all, so the "No tasks" rule applies.
  return `<section class="task-col" data-status="${status.key}">`
    + `<div class="task-col-header"><span class="task-col-dot" style="background:${statusColor(status.key)}"></span>`
    + `<span class="task-col-label">${escapeHtml(status.label)}</span><span class="task-col-count">${mine.length}</span></div>`
    + `<div class="task-col-body" id="task-col-body-${status.key}" data-status="${status.key}">${mine.map((t) => cardMarkup(t, view, now)).join('')}</div>`
    + '</section>';
}

export function columnsMarkup(tasks, view, now = Date.now()) {
  return visibleStatuses(view).map((s) => columnMarkup(s, tasks, view, now)).join('');
}
