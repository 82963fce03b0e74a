// The Files panel's state: the shown page of the list, its filters and
// paging (kept for the page's life; the page size also in storage), and
// the project list of the filter, fetched once.
import { createStore } from '../core/store.js';
import { readSetting } from '../core/storage.js';
import { normalizePageSize, PAGE_SIZE_KEY } from './rules.js';

export const filesStore = createStore({
  vaultryFiles: [],
  vaultryTotal: 0,
  vaultrySearchQuery: '',
  vaultryTypeFilter: '',
  vaultryDateFrom: '',
  vaultryDateTo: '',
  vaultryProjectFilter: '',
  vaultryProjectsForFilter: null,
  vaultryPage: 1,
  vaultryPageSize: normalizePageSize(readSetting(PAGE_SIZE_KEY)),
});

export const filesState = () => filesStore.get();

export function fileById(id) {
  return filesStore.get().vaultryFiles.find((f) => String(f?.id) === String(id)) || null;
}
