// The open task's comments: the list with authors, model chips and links to
// the assistant's activity, and adding one.
import { escapeHtml } from '../core/text.js';
import { renderMarkdownWithMentions } from '../core/mentions.js';
import { MARKDOWN_HOST_ATTR } from '../core/markup.js';
import { errorMessage, taskPath, tasksRequest, tasksSuppressEcho } from './api.js';
import { tasksReengagePrompt } from './assistant.js';
import { modelChip } from './model-menu.js';
import { taskStore } from './store.js';
import { ICONS, memberDisplayName } from './vocabulary.js';
import { fieldText, fillField, refreshEmpty } from './desc-field.js';
import { attachMentionTypeahead } from '../core/mention-typeahead.js';

export function commentsMarkup(taskId) {
  return '<div class="task-divider"></div><div class="task-comments">'
    + '<div class="task-comments-head"><span class="task-label">Comments</span> <span class="task-hint">Markdown supported.</span></div>'
    + '<div id="tasks-comments-list" class="task-comments-list">Loading…</div>'
    + '<div id="tasks-comment-input" class="task-desc-field task-comment-input" contenteditable="true" role="textbox" aria-multiline="true" aria-label="Add a comment" data-placeholder="Add a comment… (type @ to reference)"></div>'
    + '<div id="tasks-comment-mention-menu" class="task-mention-menu" hidden><div id="tasks-comment-mention-list"></div></div>'
    + `<div class="task-comments-foot"><span class="task-spacer"></span><button type="button" class="task-btn task-btn-primary" onclick="tasksAddCommentSubmit(this.dataset.id)" data-id="${escapeHtml(taskId)}">Add Comment</button></div></div>`;
}

function author(c) {
  const meta = taskStore.get().meta || {};
  if (c.author_builtin) return `<i class="${ICONS.assistant}"></i> Corvane`;
  if (c.author_agent_id) {
    const a = (meta.agents || []).find((x) => String(x?.id) === String(c.author_agent_id));
    return `<i class="${ICONS.agent}"></i> ${escapeHtml(a?.display_name || 'Agent')}`;
  }
  if (c.author_user_id) {
    const m = (meta.members || []).find((x) => String(x?.id) === String(c.author_user_id));
    return `<i class="${ICONS.person}"></i> ${escapeHtml(memberDisplayName(m) || 'Member')}`;
  }
  return '—';
}

function commentMarkup(c) {
  const activity = c.has_activity && c.run_id
    ? `<button type="button" class="task-icon-btn task-comment-activity" title="View Corvane's activity for this turn" onclick="tasksOpenActivity(event, this.dataset.task, this.dataset.run)" data-task="${escapeHtml(c.task_id)}" data-run="${escapeHtml(c.run_id)}"><i class="bi bi-list-ul"></i> Activity</button>`
    : '';
  const when = c.created_at ? new Date(c.created_at).toLocaleString() : '';
  return `<div class="task-comment" data-comment-id="${escapeHtml(c.id)}"><div class="task-comment-head"><span class="task-comment-author">${author(c)}</span><span class="task-spacer"></span>`
    + `${c.model ? modelChip(c.model) : ''}${activity}<span class="task-muted">${escapeHtml(when)}</span></div>`
    + `<div class="task-comment-body" ${MARKDOWN_HOST_ATTR}>${renderMarkdownWithMentions(String(c.body ?? ''))}</div></div>`;
}

export async function loadComments(taskId) {
  const list = () => document.getElementById('tasks-comments-list');
  if (!list()) return [];
  const input = document.getElementById('tasks-comment-input');
  if (input && !input.dataset.wired) {
    input.dataset.wired = '1';
    fillField(input, '');
    attachMentionTypeahead(input, document.getElementById('tasks-comment-mention-menu'), document.getElementById('tasks-comment-mention-list'));
    input.addEventListener('input', () => refreshEmpty(input));
  }
  let comments;
  try {
    const json = await tasksRequest('GET', `${taskPath(taskId)}/comments`);
    comments = Array.isArray(json?.comments) ? json.comments : [];
  } catch (e) {
    if (list()) list().innerHTML = `<div class="task-error-text">${escapeHtml(errorMessage(e))}</div>`;
    return [];
  }
  if (!list()) return [];
  list().innerHTML = comments.length ? comments.map(commentMarkup).join('') : '<div class="task-muted">No comments yet.</div>';
  return comments;
}

export async function tasksAddCommentSubmit(taskId) {
  const input = document.getElementById('tasks-comment-input');
  const body = fieldText(input).trim();
  if (!body) return;
  try {
    await tasksRequest('POST', `${taskPath(taskId)}/comments`, { body });
  } catch (e) {
    const list = document.getElementById('tasks-comments-list');
    list?.insertAdjacentHTML('beforeend', `<div class="task-error-text">${escapeHtml(errorMessage(e))}</div>`);
    return;
  }
  tasksSuppressEcho();
  fillField(input, '');
  const comments = await loadComments(taskId);
  requestAnimationFrame(() => {
    const list = document.getElementById('tasks-comments-list');
    if (list) list.scrollTop = list.scrollHeight;
  });
  tasksReengagePrompt(taskId, comments);
}
