// The runbook screens' state, the open-on-boot id and the inbox waiting
// for a new runbook.
import { createStore } from '../core/store.js';
import { readSetting } from '../core/storage.js';
import { readRunsPageSize, readSort } from './rules.js';

export const runbookStore = createStore({
  view: 'list',
  displayView: 'tile',
  sort: 'lastrun_desc',
  runbooks: [],
  current: null,
  sortable: null,
  activeRun: null,
  pollTimer: null,
  idleTimer: null,
  runsSig: '',
  expandedRunId: null,
  expandedOutputs: {},
  templatesEnabled: false,
  wizardEnabled: false,
  runsPage: 1,
  runsPageSize: 10,
  runsFetched: null,
  runsLoading: false,
  runsFetchedKey: null, // runbook, page and size the fetched runs belong to
  openingId: null, // the runbook whose detail is being opened
  expandedSteps: null, // markup of the unfolded run's step records
  expandedRunSteps: null,
  modelPickerItemId: null,
  modelPickerCurrent: null,
});

export const pending = {
  openId: null, // the runbook to open at the next boot
  inbox: null, // {id, address} of an e-mail inbox waiting for a new runbook
};

export function readStoredViewSettings() {
  return {
    displayView: readSetting('bf_runbooks_view') === 'list' ? 'list' : 'tile',
    sort: readSort(readSetting('bf_runbooks_sort')),
  };
}

export const storedRunsPageSize = () => readRunsPageSize(readSetting('bf_runbook_runs_page_size'));

export function stopTimers() {
  const { pollTimer, idleTimer } = runbookStore.get();
  if (pollTimer) clearTimeout(pollTimer);
  if (idleTimer) clearTimeout(idleTimer);
  runbookStore.set({ pollTimer: null, idleTimer: null });
}

// The open detail's runbook id, or null.
export const shownRunbookId = () => {
  const s = runbookStore.get();
  return s.view === 'detail' && s.current?.runbook ? s.current.runbook.id : null;
};

export const encodeId = (id) => encodeURIComponent(String(id ?? ''));
