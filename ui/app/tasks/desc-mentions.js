// What an item mentioned in the description adds to the task: a task to its
// linked tasks, a page to its page links, a repository to its repositories,
// a file to its attachments (staged while the task is new). The focus stays
// in the description, where the user goes on typing.
import { chipAdd } from './chips.js';
import { attachOne } from './attachments.js';

const KEEP_FOCUS = { focus: false };

export function descMentionChosen(item) {
  const type = String(item?.type ?? '').toLowerCase();
  const label = String(item?.label ?? '');
  if (type === 'task') chipAdd.taskRecord({ id: item.id, title: label, status: '' }, KEEP_FOCUS);
  else if (type === 'page') chipAdd.page({ id: item.id, title: label }, KEEP_FOCUS);
  else if (type === 'repo') chipAdd.repoName(label || String(item.id ?? ''), KEEP_FOCUS);
  else if (type === 'file') return attachOne({ id: item.id, filename: label || 'file' });
  return undefined;
}
