// What the editor decides without the page: the assignee value of a task,
// the snapshot behind the unsaved-changes test, the save body, and the
// public link.
import { stripMentionTokens } from '../core/mentions.js';
import { ASSIGNEE_BUILTIN, parseAssignee } from './vocabulary.js';

const list = (v) => (Array.isArray(v) ? v : []);
const idOf = (x) => (x && typeof x === 'object' ? x.id : x);

export function assigneeValueOf(task) {
  if (!task) return '';
  if (task.assignee_builtin) return ASSIGNEE_BUILTIN;
  if (task.assignee_agent_id) return `agent:${task.assignee_agent_id}`;
  if (task.assignee_user_id) return `user:${task.assignee_user_id}`;
  return '';
}

// The assistant and agents run scheduled work; members do not.
export function assigneeAllowsSchedule(value) {
  const kind = parseAssignee(value).kind;
  return kind === 'builtin' || kind === 'agent';
}

// form: what the editor's fields hold.
export function editorSnapshot(form) {
  return JSON.stringify({
    title: form.title ?? '',
    desc: form.desc ?? '',
    status: form.status ?? '',
    priority: form.priority ?? '',
    assignee: form.assignee ?? '',
    project: form.project ?? '',
    tags: list(form.tags),
    repos: list(form.repos),
    assoc: list(form.assoc).map((a) => String(idOf(a))),
    attach: list(form.staged).length,
    pendingTag: String(form.pendingTag ?? '').trim(),
    pendingRepo: String(form.pendingRepo ?? '').trim(),
    pendingAssoc: String(form.pendingAssoc ?? '').trim(),
  });
}

export function saveBody(form, { hasProjects = false } = {}) {
  const body = {
    title: String(form.title ?? '').trim(),
    description: form.desc ?? '',
    status: form.status || 'todo',
    priority: form.priority || 'none',
    tags: list(form.tags).slice(),
    repositories: list(form.repos).slice(),
    associatedTaskIds: list(form.assoc).map(idOf),
    associatedPageIds: list(form.pages).map(idOf),
    associatedRunbookIds: list(form.runbooks).map(idOf),
  };
  if (hasProjects) body.projectId = form.project || null;
  const a = parseAssignee(form.assignee);
  if (a.kind === 'builtin') Object.assign(body, { assignee: 'builtin', assigneeAgentId: null, assigneeUserId: null, builtin_model: form.builtinModel || null });
  else if (a.kind === 'agent') Object.assign(body, { assigneeAgentId: a.id, assigneeUserId: null, builtin_model: null });
  else if (a.kind === 'user') Object.assign(body, { assigneeUserId: a.id, assigneeAgentId: null, builtin_model: null });
  else Object.assign(body, { assigneeAgentId: null, assigneeUserId: null, builtin_model: null });
  return body;
}

// An address from the service becomes a link only when it is a web address.
export function webHref(url) {
  if (typeof url !== 'string') return '#';
  try {
    const u = new URL(url.trim());
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : '#';
  } catch {
    return '#';
  }
}

export function publicLink(task, webOrigin) {
  if (!task || task.is_public !== true || !task.share_token) return '';
  const href = webHref(`${String(webOrigin).replace(/\/+$/, '')}/t/${encodeURIComponent(String(task.share_token))}`);
  return href === '#' ? '' : href;
}

export const descriptionPlain = (text) => stripMentionTokens(text);
