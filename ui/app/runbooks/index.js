// The Runbooks panel: the list, one runbook's detail with its runs, and the
// entry points other features open runbooks by.
import { register } from '../core/registry.js';
import { topDialog } from '../core/dialog.js';
import { showToast } from '../core/toast.js';
import { switchPanel } from '../shell/panels.js';
import { runbookStore, pending, stopTimers } from './store.js';
import { loadList, renderList, setDisplayView, sortBy } from './list.js';
import {
  confirmDelete, goToPage, openDetail, play, renderDetail, renderHeader, setPageSize, stop, toggleOutput, toggleRun,
} from './detail.js';
import {
  closeInboxPopover, flipSchedule, inboxPopoverOpen, insideInboxPopover, onInboxChipOut, onInboxChipOver,
  toggleInboxPopover,
} from './badges.js';
import { closeRunbookDialog, runbookDialogOpen } from './dialog.js';
import { closeModelMenu } from './model-menu.js';
import { callRunbookHook } from './hooks.js';
import { injectRunbookStyles } from './style.js';
import { onConnectedAppsChanged } from './templates.js';
import { editingListeners, newRunbookForInbox, onEditingChange, onEditingClick } from './editing.js';

export { runbookStore, pending as runbookPending };
export { setRunbookHooks, callRunbookHook } from './hooks.js';
export { openRunbookDialog, closeRunbookDialog, onDialogClose } from './dialog.js';
export { injectRunbookStyles } from './style.js';
export { openDetail as openRunbookDetail, renderDetail as renderRunbookDetail, renderHeader as renderRunbookHeader } from './detail.js';
export { loadList as loadRunbookList } from './list.js';

const reloadList = () => loadList(openDetail);

function rerenderSchedule() {
  if (runbookStore.get().view === 'detail') renderHeader();
  else renderList();
}

async function copyText(text) {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

function onAction(action) {
  switch (action) {
    case 'new': return callRunbookHook('openNewEditor', {});
    case 'templates': return callRunbookHook('openTemplates');
    case 'back': return reloadList();
    case 'play': return play();
    case 'stop': return stop();
    case 'triggers': return callRunbookHook('openTriggers', runbookStore.get().current);
    case 'edit': return callRunbookHook('openEditEditor', runbookStore.get().current);
    case 'delete': return confirmDelete(reloadList);
    case 'add-task': return callRunbookHook('openAddTask', runbookStore.get().current);
    default: return undefined;
  }
}

// Clicks inside the panel and its pop-over, by data attribute.
function onClick(e) {
  const t = e.target;
  if (!t?.closest) return false;
  if (onEditingClick(e)) return true;
  if (!t.closest('#runbooks-root') && !t.closest('.rbk-inbox-pop')) {
    if (inboxPopoverOpen() && !insideInboxPopover(t)) closeInboxPopover();
    return false;
  }
  let el;
  if ((el = t.closest('[data-rbk-copy-address]'))) {
    const address = el.getAttribute('data-rbk-copy-address');
    copyText(address).then(() => {
      el.innerHTML = '<i class="bi bi-check-lg"></i>';
      setTimeout(() => { el.innerHTML = '<i class="bi bi-clipboard"></i>'; }, 1100);
    });
    return true;
  }
  if ((el = t.closest('[data-rbk-schedule-switch]'))) {
    e.stopPropagation();
    flipSchedule(el.getAttribute('data-rbk-schedule-switch'), rerenderSchedule);
    return true;
  }
  if ((el = t.closest('[data-rbk-inbox-chip]'))) {
    toggleInboxPopover(el);
    return true;
  }
  if (inboxPopoverOpen() && !insideInboxPopover(t)) closeInboxPopover();
  if ((el = t.closest('[data-rbk-copy-id]'))) {
    const code = el.getAttribute('data-rbk-copy-id');
    copyText(code).then(() => showToast(`Copied ${code}`, 'success'));
    return true;
  }
  if ((el = t.closest('[data-rbk-output]'))) return (toggleOutput(el.getAttribute('data-rbk-output')), true);
  if ((el = t.closest('[data-rbk-page]'))) return (goToPage(Number(el.getAttribute('data-rbk-page'))), true);
  if ((el = t.closest('[data-rbk-run]'))) return (toggleRun(el.getAttribute('data-rbk-run')), true);
  if ((el = t.closest('[data-rbk-sort]'))) return (sortBy(el.getAttribute('data-rbk-sort')), true);
  if ((el = t.closest('[data-rbk-view]'))) return (setDisplayView(el.getAttribute('data-rbk-view')), true);
  if ((el = t.closest('[data-rbk-action]'))) {
    if (!el.disabled) onAction(el.getAttribute('data-rbk-action'));
    return true;
  }
  if ((el = t.closest('[data-rbk-open]'))) return (openDetail(el.getAttribute('data-rbk-open')), true);
  return false;
}

function onChange(e) {
  const sel = e.target?.closest?.('[data-rbk-page-size]');
  if (sel) setPageSize(sel.value);
}

// Enter or Space on a focused switch, chip, header, tile or row acts as a click.
function onPanelKey(e) {
  if (e.key !== 'Enter' && e.key !== ' ') return;
  const el = e.target?.closest?.('[data-rbk-schedule-switch],[data-rbk-inbox-chip],[data-rbk-sort],[data-rbk-open],[data-rbk-run]');
  if (!el || !el.closest('#runbooks-root')) return;
  e.preventDefault();
  el.click();
}

let wired = false;
function wireOnce() {
  if (wired) return;
  wired = true;
  document.addEventListener('change', onChange);
  document.addEventListener('change', onEditingChange);
  document.addEventListener('scroll', editingListeners.scroll, true);
  window.addEventListener('resize', editingListeners.resize);
  document.addEventListener('keydown', onPanelKey);
  document.addEventListener('mouseover', onInboxChipOver);
  document.addEventListener('mouseout', onInboxChipOut);
}

function renderPanel() {
  return `<h1 class="panel-title">Runbooks</h1>
    <p class="panel-subtitle">Assemble Tasks into an ordered sequence you can run together.</p>
    <div id="runbooks-root" class="rbk-root"><p class="text-muted">Loading runbooks…</p></div>`;
}

function boot() {
  injectRunbookStyles();
  wireOnce();
  return reloadList();
}

// Opens a runbook's detail from anywhere: remembered, then the panel boots into it.
function runbooksOpenFromNav(id) {
  pending.openId = id;
  return switchPanel('runbooks');
}

register({
  name: 'runbooks',
  handlers: {
    runbooksOpenFromNav,
    runbooksOpenNewEditor: () => callRunbookHook('openNewEditor', {}),
    // The inboxes panel: a new runbook for this inbox, created on the Runbooks panel.
    runbooksNewForInbox: (inbox) => {
      newRunbookForInbox(inbox);
      return switchPanel('runbooks');
    },
    runbooksStopDetailTimers: stopTimers,
    // A connected app arrived: an open template dialog updates its app chips.
    rbkAppsChanged: onConnectedAppsChanged,
  },
  panels: {
    runbooks: { render: renderPanel, load: boot, leave: () => { stopTimers(); closeInboxPopover(); } },
  },
  clicks: [onClick],
  keys: [{
    // Before the page's own Escape, which would close the dialog frame
    // before the pop-overs above it; another feature's dialog on top is left to it.
    order: 11,
    handle(e, ctx) {
      if (ctx.mod || e.key !== 'Escape') return false;
      const top = topDialog();
      if (top && !top.closest('#rbk-overlay')) return false;
      if (closeModelMenu()) return true;
      if (closeInboxPopover()) return true;
      if (callRunbookHook('closeInfoPopover') === true) return true;
      return closeRunbookDialog();
    },
  }],
  hooks: { signedOut: () => { stopTimers(); runbookStore.reset(); } },
});

export { runbookDialogOpen };
export { shortRelativeTime } from './rules.js';
