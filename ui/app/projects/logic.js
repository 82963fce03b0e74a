// The projects' rules: item kinds, labels, the palette, what the add dialog
// lists, the assign pop-over's place, and the delete dialog's boxes.

// Item kinds in display order.
export const KINDS = [
  { key: 'tasks', type: 'task', label: 'Tasks', icon: 'kanban' },
  { key: 'files', type: 'file', label: 'Files', icon: 'archive' },
  { key: 'pages', type: 'page', label: 'Pages', icon: 'file-earmark-text' },
  { key: 'stash', type: 'stash', label: 'Stash', icon: 'bookmark-heart' },
  { key: 'chats', type: 'chat', label: 'Chats', icon: 'chat-left-text' },
];

export const kindByKey = (key) => KINDS.find((k) => k.key === key) ?? null;
export const kindByType = (type) => KINDS.find((k) => k.type === type) ?? null;

// The dialog's colours: the accent (empty value) first.
export const PALETTE = ['', '#f43f5e', '#f59e0b', '#10b981', '#3b82f6', '#8b5cf6', '#ec4899', '#14b8a6', '#94a3b8'];

// A project's colour for CSS: only colour values are used; anything else
// (empty, or text that is not a colour) is the accent.
export function projectColour(color) {
  if (typeof color !== 'string') return 'var(--accent)';
  const c = color.trim();
  if (/^#[0-9a-f]{3,8}$/i.test(c) || /^(rgb|rgba|hsl|hsla)\([\d\s.,%/+-]+\)$/i.test(c) || /^[a-z]{3,20}$/i.test(c)) return c;
  return 'var(--accent)';
}

const str = (v) => (typeof v === 'string' && v.trim() ? v : '');

// The label of a section item, and its muted meta text.
export function itemLabel(type, item) {
  switch (type) {
    case 'task': return str(item.title) || String(item.id ?? '');
    case 'page': return str(item.title) || str(item.slug) || 'Untitled';
    case 'file': return str(item.original_name) || str(item.filename) || 'File';
    case 'stash': return str(item.title) || str(item.url) || ([...str(item.note)].slice(0, 60).join('')) || 'Stashed item';
    case 'chat': return str(item.title) || 'Chat';
    default: return String(item.id ?? '');
  }
}

export function itemMeta(type, item) {
  if (type === 'task') return str(item.status);
  if (type === 'stash') return str(item.site_name);
  return '';
}

// A source-list item as a section keeps it when it is added locally.
export function sectionItem(type, src) {
  switch (type) {
    case 'task': return { id: src.id, title: src.title, status: src.status, updated_at: src.updated_at };
    case 'page': return { id: src.id, slug: src.slug, title: src.title, updated_at: src.updated_at };
    case 'file': return {
      id: src.id,
      original_name: src.filename ?? src.original_name,
      filename: src.stored_filename ?? src.filename,
      mime_type: src.mime_type,
      extension: src.extension,
      created_at: src.created_at,
    };
    case 'stash': return {
      id: src.id, kind: src.kind, url: src.url, title: src.title, note: src.note, site_name: src.site_name,
      image_url: src.image_url, created_at: src.created_at,
    };
    case 'chat': return { id: src.id, title: src.title, origin: src.origin ?? 'web', activity_at: src.updated_at ?? src.last_activity_at };
    default: return { id: src.id };
  }
}

// The label a source-list item has in the add dialog (files name
// themselves by `filename` there).
export const candidateLabel = (type, src) => itemLabel(type, type === 'file' ? { original_name: src.filename ?? src.original_name } : src);

const sameId = (a, b) => a !== null && a !== undefined && b !== null && b !== undefined && String(a) === String(b);

export function inProject(type, src, projectId) {
  if (type === 'stash') return (Array.isArray(src.projects) ? src.projects : []).some((p) => sameId(p?.id, projectId));
  return sameId(src.project?.id, projectId);
}

export const ADD_LIMIT = 100;

// What the add dialog lists: items not in this project whose label holds the
// search text (any case), at most 100.
export function candidates(type, items, projectId, search) {
  const needle = String(search ?? '').trim().toLocaleLowerCase();
  const out = [];
  for (const src of items) {
    if (!src || src.id === undefined || src.id === null || inProject(type, src, projectId)) continue;
    if (needle && !candidateLabel(type, src).toLocaleLowerCase().includes(needle)) continue;
    out.push(src);
    if (out.length >= ADD_LIMIT) break;
  }
  return out;
}

// The note beside a candidate: where it already is.
export function candidateNote(type, src) {
  if (type === 'stash') {
    const n = Array.isArray(src.projects) ? src.projects.length : 0;
    if (!n) return '';
    return `in ${n} ${n === 1 ? 'project' : 'projects'}`;
  }
  return src.project && str(src.project.name) ? `in ${src.project.name}` : '';
}

export const projectCountText = (n) => `${n} ${n === 1 ? 'project' : 'projects'}`;

// The assign pop-over's place: 4 px below the trigger, or above it when it
// does not fit below; its right edge on the trigger's, kept 8 px inside the window.
export function popoverPosition(trigger, size, win) {
  const width = size?.width || 210;
  const height = size?.height || 120;
  let top = trigger.bottom + 4;
  if (top + height + 8 > win.height) top = Math.max(8, trigger.top - 4 - height);
  let left = trigger.right - width;
  left = Math.min(left, win.width - 8 - width);
  left = Math.max(8, left);
  return { top, left };
}

// The delete dialog's "all" box from the kind boxes that can be checked.
export function allBoxState(boxes) {
  const enabled = boxes.filter((b) => !b.disabled);
  const checked = enabled.filter((b) => b.checked).length;
  return { checked: enabled.length > 0 && checked === enabled.length, indeterminate: checked > 0 && checked < enabled.length };
}

export function keptTasksMessage(answer) {
  const tasks = answer?.skipped?.tasks;
  if (!Array.isArray(tasks) || !tasks.length) return null;
  return `${tasks.length} ${tasks.length === 1 ? 'task' : 'tasks'} kept — they belong to runbooks.`;
}

// Sections after an item was taken out: gone from the list, total one lower.
export function withoutSectionItem(section, id) {
  const items = (section?.items ?? []).filter((x) => !sameId(x.id, id));
  return { ...section, items, total: Math.max(0, (Number(section?.total) || 0) - 1) };
}

// Sections after an item was added: first in the list, total one higher,
// unless it is already there.
export function withSectionItem(section, item) {
  const items = section?.items ?? [];
  if (items.some((x) => sameId(x.id, item.id))) return section;
  return { ...section, items: [item, ...items], total: (Number(section?.total) || 0) + 1 };
}
