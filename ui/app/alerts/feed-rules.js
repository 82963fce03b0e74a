// The activity feed's rules: icons and panels by item type, how a change
// event moves the list and the unseen count, and when a new item deserves a
// desktop alert. Pure.

export const FEED_LIMIT = 50;
export const DROPDOWN_LIMIT = 10;

const ICONS = {
  task_run: 'bi-list-check',
  runbook_run: 'bi-play-circle',
  chat_turn: 'bi-chat-text',
  stash: 'bi-bookmark-heart',
};

const PANELS = { task_run: 'tasks', runbook_run: 'runbooks', chat_turn: 'quickChat', stash: 'stash' };

export const feedIcon = (type) => ICONS[type] || 'bi-bell';
export const feedPanel = (type) => PANELS[type] || null;

// The text of a stream event's data as an object (empty when it is not one).
export function parseChangeData(data) {
  if (data && typeof data === 'object') return data;
  if (typeof data !== 'string' || !data) return {};
  try {
    const v = JSON.parse(data);
    return v && typeof v === 'object' && !Array.isArray(v) ? v : {};
  } catch {
    return {};
  }
}

// The list with `item` first and any older copy of it removed, at most 50.
export function prependItem(items, item) {
  const rest = (items || []).filter((i) => i?.id !== item.id);
  return [item, ...rest].slice(0, FEED_LIMIT);
}

const REFRESH_TYPES = new Set(['read', 'archived', 'unarchived', 'deleted', 'archive_cleared', 'read_all', 'archived_all', 'deleted_all']);

// What one "gleanwire" change asks for: {unseen: 'add' | 'zero' | null,
// item (to put first when the view is active), refresh (panel or list),
// notify (the item to consider for an alert)}.
export function changeEffect(data) {
  const type = data?.type;
  if (type === 'item') {
    const item = data.item && typeof data.item === 'object' && data.item.id !== undefined ? data.item : null;
    return { unseen: 'add', item, refresh: true, notify: data.notify === true && item ? item : null };
  }
  if (type === 'seen') return { unseen: 'zero', item: null, refresh: false, notify: null };
  if (REFRESH_TYPES.has(type)) return { unseen: null, item: null, refresh: true, notify: null };
  return null;
}

// Whether a new feed item raises a desktop alert. `ctx`: {seen (has key),
// prefs, focused, panel, openTaskCode, openConversationId}.
export function feedAlertDue(item, ctx) {
  if (!item || item.id === undefined || item.id === null || item.id === '') return false;
  if (ctx.seen(`cv:${item.id}`)) return false;
  if (ctx.prefs.desktopEnabled !== true || ctx.prefs.gleanwire === false) return false;
  if (!ctx.focused) return true;
  if (ctx.panel === 'gleanwire') return false;
  const data = item.data || {};
  if (item.type === 'task_run' && ctx.panel === 'tasks' && data.task_code && data.task_code === ctx.openTaskCode) return false;
  if (item.type === 'chat_turn' && ctx.panel === 'quickChat' && data.conversation_id && data.conversation_id === ctx.openConversationId) return false;
  return true;
}

export function feedAlert(item) {
  const data = item.data || {};
  const text = (v) => (v === undefined || v === null ? '' : String(v));
  return {
    title: item.title || 'Corvane',
    body: item.preview || '',
    extra: {
      kind: 'gleanwire',
      id: text(item.id),
      type: text(item.type),
      task_code: text(data.task_code),
      runbook_id: text(data.runbook_id),
      conversation_id: text(data.conversation_id),
    },
  };
}
