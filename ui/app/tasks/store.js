// taskStore: the task feature's state for the page's whole life (signing
// out does not reset it). The editor and toolbar fields are here so that
// every task module reads one store.
import { createStore } from '../core/store.js';
import { DEFAULT_SORT } from './vocabulary.js';

export const TASK_STORE_INITIAL = {
  // list and metadata
  tasks: [],
  meta: { agents: [], members: [], tags: [], projects: [] },
  metaLoaded: false,
  loading: false,
  // view preferences
  hideDone: false,
  hideLater: false,
  showProjectBadge: true,
  boardPeeked: false,
  sort: DEFAULT_SORT,
  // board filters
  filterPriority: '',
  filterAssignee: '',
  filterTags: [],
  filterTagMatch: 'any',
  filterProject: '',
  searchQuery: '',
  // editor
  openTaskId: null,
  modalExpanded: false,
  shareTask: null,
  modalTags: [],
  modalTagSuggestions: [],
  modalTagSuggestKey: '',
  modalTagSuggestAbort: null,
  modalRepos: [],
  modalAssociations: [],
  modalPages: [],
  modalPendingAttachments: [],
  modalRunbooks: [],
  pagesCacheForTasks: null,
  runbooksCacheForTasks: null,
  modalStatus: 'todo',
  modalPriority: 'none',
  modalAssignee: '',
  modalBuiltinModel: '',
  modalScheduleKind: 'none',
  modalScheduleOnComplete: 'verify',
  modalProject: '',
  modalTask: null,
  modalInitial: null,
  pendingRunbookReturn: null,
  // activity drawer
  activityTaskId: null,
  activityRunId: null,
  activityExpanded: false,
  activityEntries: [],
  activitySig: null,
  activityRunning: false,
  activityPoll: null,
  activityModel: null,
  activityCost: undefined,
  // live-update guards
  localWriteSuppressUntil: 0,
  remoteStaleGen: 0,
  remoteStaleDismissedGen: 0,
  remoteStaleKind: null,
  // board
  sortables: [],
};

export const taskStore = createStore(TASK_STORE_INITIAL);

// The task record with this id in the current list, or null.
export function findTask(id) {
  if (id === null || id === undefined) return null;
  const key = String(id);
  return taskStore.get().tasks.find((t) => t && String(t.id) === key) ?? null;
}

// Replaces the list entry with the same id (when there is one).
export function replaceTask(task) {
  if (!task || task.id === undefined || task.id === null) return;
  const key = String(task.id);
  taskStore.update((s) => {
    const i = s.tasks.findIndex((t) => t && String(t.id) === key);
    if (i < 0) return s;
    const tasks = s.tasks.slice();
    tasks[i] = task;
    return { ...s, tasks };
  });
}
