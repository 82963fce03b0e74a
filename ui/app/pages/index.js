// The Pages panel: the user's Markdown pages in a list and a two-pane
// editor with autosave, and the entry points other features open pages by.
import { register } from '../core/registry.js';
import { closestGenerated } from '../core/markup.js';
import { callHandler } from '../core/registry.js';
import { pageKeys } from './keys.js';
import * as panel from './panel.js';
import * as actions from './actions.js';
import { stopDictation, toggleDictation } from './dictation.js';
import { closeSortMenu, toggleSortMenu } from './list.js';
import { renderShortcutsCard, setShortcutsDismissed, toggleShortcutsCard } from './shortcuts.js';
import { sortKey } from './rules.js';
import { storeSort } from './api.js';
import { pageStore, editorRuntime } from './store.js';

export { pageStore };

function setSort(key) {
  closeSortMenu();
  const next = sortKey(key);
  if (next === pageStore.get().sort) return undefined;
  pageStore.set({ sort: next });
  storeSort(next);
  return panel.reloadList();
}

function shortcutClick(name) {
  switch (name) {
    case 'new': return panel.create();
    case 'search': return document.getElementById('pg-search')?.focus();
    case 'delete': return actions.deleteOpen();
    case 'toggle': return toggleShortcutsCard();
    default: return undefined;
  }
}

// A project view filters the list before showing the panel.
function filterByProject(projectId) {
  pageStore.set({ projectFilter: projectId ? String(projectId) : '' });
}

// Clicks on the panel's own generated markup, by data attribute.
function onClick(e) {
  let el;
  if ((el = closestGenerated(e.target, '[data-pg-sort]'))) {
    setSort(el.getAttribute('data-pg-sort'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-pg-open]'))) {
    panel.open(el.getAttribute('data-pg-open'));
    return true;
  }
  if ((el = closestGenerated(e.target, '[data-pg-task]'))) {
    callHandler('quickChatOpenTask', el.getAttribute('data-pg-task'));
    return true;
  }
  return false;
}

// Enter on a focused list item opens it.
function onListKey(e) {
  if (e.key !== 'Enter') return;
  const el = closestGenerated(e.target, '#pg-list [data-pg-open]');
  if (!el) return;
  e.preventDefault();
  panel.open(el.getAttribute('data-pg-open'));
}

// Enter in the title goes on to the body, as in a document.
function onTitleKey(e) {
  if (e.key !== 'Enter' || e.isComposing || e.shiftKey || e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.target?.id !== 'pg-title') return;
  const body = [document.querySelector('#pg-crepe-mount [contenteditable="true"]'), document.getElementById('pg-content')]
    .find((el) => el && el.getClientRects().length > 0);
  if (!body) return;
  e.preventDefault();
  body.focus();
}

let wired = false;
function wireOnce() {
  if (wired) return;
  wired = true;
  document.addEventListener('keydown', onListKey);
  document.addEventListener('keydown', onTitleKey);
  // Middle clicks on preview links would open a window of the web view.
  document.addEventListener('auxclick', (e) => {
    if (e.target?.closest?.('#pg-preview a, #pg-crepe-mount a')) e.preventDefault();
  });
}

function load() {
  wireOnce();
  return panel.boot();
}

register({
  name: 'pages',
  handlers: {
    pagesBoot: load,
    pagesToggleSortMenu: toggleSortMenu,
    pagesSetSort: setSort,
    pagesOnSearchInput: panel.onSearchInput,
    pagesOnProjectFilter: panel.onProjectFilter,
    pagesOpen: (id, options) => panel.open(id, options),
    pagesNew: (title) => panel.create(title),
    pagesCreate: () => panel.create(),
    pagesToggleListPane: panel.toggleListPane,
    pagesDesktopOpenProjectPicker: actions.openProjectPicker,
    pagesBack: panel.back,
    pagesOnTitleInput: panel.onTitleInput,
    pagesOnContentInput: panel.onContentInput,
    pagesOnSlugInput: panel.onSlugInput,
    pagesImproveContent: actions.improveContent,
    pagesUndoImproveContent: actions.undoImproveContent,
    pagesToggleContentDictation: toggleDictation,
    pagesFlushSave: panel.flushSave,
    pagesToggleRawMode: panel.toggleRawMode,
    pagesTogglePreview: panel.togglePreview,
    pagesToggleFocus: panel.toggleFocus,
    pagesToggleGlobal: actions.toggleGlobal,
    pagesToggleShare: actions.toggleShare,
    pagesCopyShareUrl: actions.copyShareUrl,
    pagesOpenShareUrl: actions.openShareUrl,
    pagesDelete: actions.deleteOpen,
    pagesDeleteOpen: actions.deleteOpen,
    pagesUnshareAll: actions.unshareAll,
    pagesSetShortcutsDismissed: setShortcutsDismissed,
    pagesShortcutClick: shortcutClick,
    pagesToggleShortcutsCard: toggleShortcutsCard,
    pagesFilterByProject: filterByProject,
    pagesInFocusMode: panel.inFocusMode,
    pagesExitFocusMode: panel.exitFocusMode,
  },
  panels: {
    pages: { render: () => panel.PANEL_MARKUP, load, leave: () => { closeSortMenu(); panel.leave(); } },
  },
  keys: pageKeys({
    inFocusMode: panel.inFocusMode,
    exitFocusMode: panel.exitFocusMode,
    create: () => panel.create(),
    deleteOpen: actions.deleteOpen,
    toggleShortcutsCard,
  }),
  clicks: [onClick],
  // The sort menu has its own outside-click closer; this one lets Escape close it.
  closers: [{
    inside: () => true,
    close: closeSortMenu,
    open: () => document.querySelector('#pg-sort-menu:not(.hidden)'),
  }],
  hooks: {
    signedOut() {
      stopDictation();
      panel.autosave.reset();
      pageStore.reset();
      editorRuntime.sortLoaded = false;
      renderShortcutsCard();
    },
  },
});
