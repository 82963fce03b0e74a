// The projects panel's store.
import { createStore } from '../core/store.js';

export const projectStore = createStore({
  view: 'list',
  projects: [],
  current: null, // the open dashboard: {project, sections}
  wizardEnabled: false,
});
