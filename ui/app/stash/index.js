// The Stash: links and notes saved from the outside world.
import { register } from '../core/registry.js';
import { switchPanel } from '../shell/panels.js';
import { stashStore } from './store.js';
import { bootStash, leaveStash, resetStash, STASH_ROOT_MARKUP } from './panel.js';
import { openDetail, stashLinkIntoProject } from './actions.js';

export { stashStore, stashLinkIntoProject };

// Shows the stash with one item open in detail.
export async function openStashItem(id) {
  switchPanel('stash');
  return openDetail(id);
}

// Shows the stash filtered to one project; the panel's boot keeps the filter.
export function stashFilterByProject(projectId) {
  stashStore.set({ filterProject: projectId ? String(projectId) : null });
  return switchPanel('stash');
}

register({
  name: 'stash',
  handlers: { stashOpenItem: openStashItem, stashFilterByProject, stashLinkIntoProject },
  panels: { stash: { render: () => STASH_ROOT_MARKUP, load: bootStash, leave: leaveStash } },
  hooks: { signedOut: resetStash },
});
