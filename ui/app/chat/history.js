// The chat history in the sidebar, as a feature of its own: the handler
// names of the history section's buttons, the clicks on its entries, and
// the chat hooks through which the turn cycle keeps it current.
import { register } from '../core/registry.js';
import { setChatHooks } from './hooks.js';
import { quickChatResume, refreshConversation } from './conversation.js';
import {
  drawHistory, refreshHistoryIcons, isDrawn, loadHistory, retryHistory, refreshHistory, reloadHistory,
  onSearchInput, toggleHistorySearch, toggleSortMenu, setSort, sortMenuCloser, markSortMenu,
} from './history-list.js';
import { startHistoryTimer, stopHistoryTimer, wireHistoryWakeups } from './history-timer.js';
import { togglePin, renameStart, share, stopShare, pickProject, archive, deleteOne, clearAll } from './history-actions.js';
import { openHistoryMenu, closeHistoryMenu, historyMenuCloser, openIconPicker, closeIconPicker, applyIconChoice } from './history-menu.js';

export { applyStoredSort, markSortMenu } from './history-list.js';

// At sign-in, after the advanced settings were read: the first load, then the timer.
export async function startHistory() {
  markSortMenu();
  wireHistoryWakeups(() => refreshConversation());
  await loadHistory();
  startHistoryTimer();
}

function onHistoryClick(e) {
  const target = e.target && typeof e.target.closest === 'function' ? e.target.closest('[data-history-action]') : null;
  if (!target || !target.closest('#qc-history-list')) return false;
  const item = target.closest('.qc-history-item');
  const id = item?.getAttribute('data-id');
  switch (target.getAttribute('data-history-action')) {
    case 'retry':
      e.preventDefault();
      retryHistory();
      return true;
    case 'menu':
      openHistoryMenu({ currentTarget: target, stopPropagation: () => {}, detail: e.detail }, id);
      return true;
    case 'icon':
      openIconPicker(id);
      return true;
    case 'resume':
      if (id) quickChatResume(id);
      return false;
    default:
      return false;
  }
}

setChatHooks({
  historyRedraw: drawHistory,
  historyReload: reloadHistory,
  historyRefreshIcons: refreshHistoryIcons,
  historyIsDrawn: isDrawn,
});

register({
  name: 'chatHistory',
  handlers: {
    quickChatRefreshHistory: refreshHistory,
    quickChatRetryHistory: retryHistory,
    quickChatToggleHistorySearch: toggleHistorySearch,
    quickChatOnHistorySearchInput: onSearchInput,
    quickChatToggleSortMenu: toggleSortMenu,
    quickChatSetSort: setSort,
    quickChatClearAll: clearAll,
    quickChatOpenHistoryMenu: openHistoryMenu,
    quickChatDeleteOne: deleteOne,
    quickChatShare: share,
    quickChatStopShare: stopShare,
    quickChatRenameStart: renameStart,
    quickChatArchive: archive,
    quickChatTogglePin: togglePin,
    quickChatDesktopProjectPicker: pickProject,
    quickChatOpenIconPicker: openIconPicker,
    quickChatCloseIconPicker: closeIconPicker,
    quickChatApplyIconChoice: applyIconChoice,
  },
  keys: [{
    order: 10,
    handle(e) {
      if (e.key !== 'Escape' || !document.querySelector('.qc-hist-menu')) return false;
      closeHistoryMenu();
      return true;
    },
  }],
  closers: [sortMenuCloser, historyMenuCloser],
  clicks: [onHistoryClick],
  hooks: {
    signedOut: () => {
      stopHistoryTimer();
      closeHistoryMenu();
      closeIconPicker();
    },
  },
});
