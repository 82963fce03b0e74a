// The stash's store, alive for the page's lifetime.
import { createStore } from '../core/store.js';

export const stashStore = createStore({
  items: [],
  loading: false,
  view: 'list',
  openId: null,
  cursor: null,
  hasMore: false,
  allTags: [],
  filterTag: null,
  filterProject: null,
  projects: [],
  composeTags: [],
  detailTags: [],
  publicProfilesEnabled: false,
  publicProfile: null,
  pendingDelete: null,
  // The open item when it is not in the loaded list (opened from elsewhere).
  openItem: null,
  // Whose tags `detailTags` holds: they are copied once per item shown.
  detailTagsFor: null,
});
