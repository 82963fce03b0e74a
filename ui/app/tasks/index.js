// The task board (not built yet): its keys and ticker are wired, the board
// itself comes with its feature.
import { register } from '../core/registry.js';
import { pageState } from '../core/state.js';
import { createTaskTicker } from './ticker.js';
import { taskKeys } from './keys.js';

const noop = () => undefined;

register({
  name: 'tasks',
  events: { 'tasks-change': noop },
  keys: taskKeys({ openEditorNew: noop, toggleShortcutsCard: noop }),
  hooks: {
    tick: createTaskTicker({
      onTasksPanel: () => pageState.panel === 'tasks',
      streamActive: () => false,
      isLoading: () => false,
      hasOpenTask: () => false,
      reloadBoard: noop,
      refreshOpenRunState: noop,
    }),
  },
});
