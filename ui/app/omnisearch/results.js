// What the search palette shows: result types with their badge and icon,
// the create chips, the search path, and moving the highlight.

const RESULT_TYPES = {
  task: { badge: 'Task', icon: 'bi-check2-square' },
  page: { badge: 'Page', icon: 'bi-file-earmark-text' },
  file: { badge: 'File', icon: 'bi-paperclip' },
  conversation: { badge: 'Chat', icon: 'bi-chat-dots' },
  stash: { badge: 'Stash', icon: 'bi-bookmark-heart' },
  prompt: { badge: 'Prompt', icon: 'bi-stars' },
};

// Any type the palette does not know is shown like a task.
export function resultType(type) {
  return Object.hasOwn(RESULT_TYPES, type) ? RESULT_TYPES[type] : RESULT_TYPES.task;
}

export const CREATE_CHIPS = [
  { type: 'chat', icon: 'bi-chat-dots', text: 'New Chat' },
  { type: 'task', icon: 'bi-check2-square', text: 'New Task' },
  { type: 'page', icon: 'bi-file-earmark-text', text: 'New Page' },
  { type: 'project', icon: 'bi-folder2', text: 'New Project' },
  { type: 'runbook', icon: 'bi-collection-play', text: 'New Runbook' },
];

export const SEARCH_TYPES = 'task,page,file,conversation,stash,prompt';

export function searchPath(query) {
  return `/app/quick-chat/mentions?types=${SEARCH_TYPES}&q=${encodeURIComponent(query)}`;
}

// The results of an answer, in the service's order (it ranks them); anything
// that is not a result object is left out so one bad entry cannot break the list.
export function resultsOf(answer) {
  const list = answer && Array.isArray(answer.results) ? answer.results : [];
  return list.filter((r) => r && typeof r === 'object' && !Array.isArray(r));
}

// The highlight after an arrow key: from none ArrowDown takes the first and
// ArrowUp the last; both wrap at the ends. -1 when there is nothing to move to.
export function moveHighlight(active, count, key) {
  if (count <= 0) return -1;
  if (active >= count) active = -1;
  if (key === 'ArrowDown') return active < 0 || active >= count - 1 ? 0 : active + 1;
  if (key === 'ArrowUp') return active <= 0 ? count - 1 : active - 1;
  return active;
}
