// The task board's fixed vocabulary: statuses (board and menu order),
// priorities, sort orders, assignee values and the icons that mark who works
// a task.

export const STATUSES = [
  { key: 'later', label: 'Later', color: '#b0b4be' },
  { key: 'todo', label: 'To-do', color: '#b8b8e8' },
  { key: 'doing', label: 'Doing', color: '#80c0f0' },
  { key: 'verify', label: 'Verify', color: '#f0c080' },
  { key: 'done', label: 'Done', color: '#80d090' },
];

export const STATUS_KEYS = STATUSES.map((s) => s.key);

export function statusLabel(key) {
  return STATUSES.find((s) => s.key === key)?.label ?? String(key ?? '');
}

export function statusColor(key) {
  return STATUSES.find((s) => s.key === key)?.color ?? '#b0b4be';
}

export const PRIORITIES = [
  { key: 'none', label: 'No priority' },
  { key: 'low', label: 'Low' },
  { key: 'medium', label: 'Medium' },
  { key: 'high', label: 'High' },
  { key: 'urgent', label: 'Urgent' },
];

export function priorityLabel(key) {
  return PRIORITIES.find((p) => p.key === key)?.label ?? String(key ?? '');
}

export const SORT_ORDERS = [
  { key: 'manual', label: 'Manual (kanban order)' },
  { key: 'updated_desc', label: 'Updated (newest)' },
  { key: 'updated_asc', label: 'Updated (oldest)' },
  { key: 'created_desc', label: 'Created (newest)' },
  { key: 'created_asc', label: 'Created (oldest)' },
  { key: 'priority_desc', label: 'Priority (high → low)' },
  { key: 'priority_asc', label: 'Priority (low → high)' },
  { key: 'title_asc', label: 'Title (A → Z)' },
  { key: 'title_desc', label: 'Title (Z → A)' },
  { key: 'status_asc', label: 'Status (Later → Done)' },
  { key: 'status_desc', label: 'Status (Done → Later)' },
  { key: 'id_asc', label: 'ID (A → Z)' },
  { key: 'id_desc', label: 'ID (Z → A)' },
];

export const DEFAULT_SORT = 'updated_desc';

export function isSortKey(key) {
  return SORT_ORDERS.some((s) => s.key === key);
}

// Assignee values as pickers and the store hold them.
export const ASSIGNEE_BUILTIN = 'builtin:corvane';
export const ASSIGNEE_UNASSIGNED_ONLY = 'unassigned:';

export function parseAssignee(value) {
  const text = String(value ?? '');
  if (text === ASSIGNEE_BUILTIN) return { kind: 'builtin' };
  if (text === ASSIGNEE_UNASSIGNED_ONLY) return { kind: 'unassigned' };
  if (text.startsWith('agent:')) return { kind: 'agent', id: text.slice(6) };
  if (text.startsWith('user:')) return { kind: 'user', id: text.slice(5) };
  return { kind: 'none' };
}

export const ICONS = {
  agent: 'bi bi-cpu-fill task-icon task-icon-agent',
  person: 'bi bi-person-circle task-icon task-icon-person',
  assistant: 'bi bi-stars task-icon task-icon-corvane',
};

export const ASSISTANT_NAME = 'Corvane';

export function memberDisplayName(member) {
  if (!member) return '';
  const name = [member.first_name, member.last_name].filter((p) => typeof p === 'string' && p !== '').join(' ');
  return name || String(member.email ?? '');
}
