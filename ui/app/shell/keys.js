// Page-wide keyboard shortcuts.
import { pageState } from '../core/state.js';
import { callFeature, hasFeature } from '../core/features.js';
import { switchPanel } from './panels.js';

function isEditable(target) {
  if (!target || target.nodeType !== 1) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || Boolean(target.isContentEditable) ||
    target.getAttribute?.('contenteditable') === 'true' || target.getAttribute?.('contenteditable') === '';
}

function displayShown(id) {
  const el = document.getElementById(id);
  return Boolean(el && el.style.display && el.style.display !== 'none');
}

function modalShown(id) {
  const el = document.getElementById(id);
  return Boolean(el && !el.classList.contains('hidden'));
}

function hideQuickInvoke() {
  if (hasFeature('hideQuickInvoke')) callFeature('hideQuickInvoke');
  else {
    const el = document.getElementById('quick-invoke-overlay');
    if (el) el.style.display = 'none';
  }
}

export function onKeyDown(e) {
  const key = e.key;
  const target = e.target;
  if (!e.ctrlKey && !e.metaKey) {
    if (key === 'Escape') {
      if (displayShown('omnisearch-overlay')) {
        e.preventDefault();
        callFeature('hideOmnisearch');
      } else if (pageState.panel === 'pages' && callFeature('pagesInFocusMode') === true) {
        e.preventDefault();
        callFeature('pagesExitFocusMode');
      } else {
        hideQuickInvoke();
      }
      return;
    }
    if ((key === 'c' || key === 'C') && !e.altKey && !isEditable(target)) {
      if (!displayShown('quick-invoke-overlay') && !modalShown('modal-confirm') &&
          !document.querySelector('.task-modal-overlay')) {
        e.preventDefault();
        callFeature('quickChatNew');
      }
      return;
    }
    if (e.altKey || isEditable(target)) return;
    if (pageState.panel === 'tasks' && !document.querySelector('.task-modal-overlay')) {
      if (key === 'n' || key === 'N') {
        e.preventDefault();
        callFeature('tasksOpenEditorNew');
      } else if (key === 's' || key === 'S') {
        e.preventDefault();
        document.getElementById('tasks-search-input')?.focus();
      } else if (key === '?') {
        e.preventDefault();
        callFeature('tasksToggleShortcutsCard');
      }
      return;
    }
    if (pageState.panel === 'pages' && !modalShown('modal-confirm')) {
      if (key === 'n' || key === 'N') {
        e.preventDefault();
        callFeature('pagesCreate');
      } else if (key === 's' || key === 'S') {
        e.preventDefault();
        document.getElementById('pg-search')?.focus();
      } else if (key === 'd' || key === 'D') {
        e.preventDefault();
        callFeature('pagesDeleteOpen');
      } else if (key === '?') {
        e.preventDefault();
        callFeature('pagesToggleShortcutsCard');
      }
    }
    return;
  }
  // Ctrl or Cmd held.
  if (key === 'k' || key === 'K') {
    e.preventDefault();
    callFeature('showOmnisearch');
  } else if (e.shiftKey && (key === 'c' || key === 'C')) {
    e.preventDefault();
    callFeature('showQuickInvoke');
  } else if (key === '1') {
    e.preventDefault();
    switchPanel('files');
  } else if (key === '2') {
    e.preventDefault();
    switchPanel('agents');
  } else if (key === ',') {
    e.preventDefault();
    switchPanel('settings');
  } else if (key === 'o' || key === 'O') {
    e.preventDefault();
    document.getElementById('file-input')?.click();
  }
}
