// The Pages panel's state: `pageStore` (what the panel shows) and the
// editor's runtime, which is not state to render from.
import { createStore } from '../core/store.js';

export const PAGE_STORE_INITIAL = {
  pages: [],
  total: 0,
  loading: false,
  search: '',
  current: null,
  slugDirty: false,
  preview: false,
  focus: false,
  listCollapsed: false,
  saveState: 'saved',
  saveTimer: null, // kept by the autosave driver (autosave.js)
  searchTimer: null,
  projectFilter: '',
  projectsForFilter: null,
  sort: 'updated',
};

export const pageStore = createStore(PAGE_STORE_INITIAL);

export const editorRuntime = {
  crepe: null, // the live rich editor
  crepePageId: null, // the page it was mounted for
  rawMode: false,
  richEditorFailed: false,
  mountGeneration: 0,
  undoContent: null, // the text before the last AI improvement
  recognition: null, // running dictation
  sortLoaded: false,
  listRequest: 0, // the newest list request; older answers are dropped
};

export const currentPage = () => pageStore.get().current;

// Changes fields of the open page in place of a copy, so the store tells
// its subscribers.
export function patchCurrent(fields) {
  const page = pageStore.get().current;
  if (!page) return null;
  const next = { ...page, ...fields };
  pageStore.set({ current: next });
  return next;
}
