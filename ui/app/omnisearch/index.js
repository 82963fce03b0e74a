// Quick invoke and the search palette: the two overlays that reach the rest
// of the app from anywhere in the app screen.
import { register } from '../core/registry.js';
import { quickChatRequest } from '../core/proxy.js';
import { submitQuickTask } from '../agents/index.js';
import { injectStyle } from '../core/style-block.js';
import { omnisearchKeys } from './keys.js';
import { createQuickInvoke } from './quick-invoke.js';
import { createOmnisearchStore, createSearcher } from './search.js';
import { searchPath, moveHighlight } from './results.js';
import { renderList, clearList, patchHighlight } from './palette.js';
import { openResult, createFromQuery } from './actions.js';
import { platformKeys } from '../core/shortcut-keys.js';
import paletteCss from './omnisearch.css?inline';
import './quick-invoke.css';

const FOCUS_DELAY_MS = 40;

const quickInvoke = createQuickInvoke({ submitQuickTask });

export const omnisearchStore = createOmnisearchStore();
const searcher = createSearcher(omnisearchStore, (q) => quickChatRequest('GET', searchPath(q)));

const paletteOverlay = () => document.getElementById('omnisearch-overlay');
const paletteInput = () => document.getElementById('omnisearch-input');
const clearButton = () => document.getElementById('omnisearch-clear');
const paletteOpen = () => {
  const el = paletteOverlay();
  return Boolean(el && el.style.display && el.style.display !== 'none');
};

let scrollOnMove = false;
omnisearchStore.subscribe((state, previous) => {
  if (!paletteOpen()) return;
  if (state.items !== previous.items || state.status !== previous.status) renderList(state);
  else if (state.active !== previous.active) patchHighlight(previous.active, state.active, { scroll: scrollOnMove });
});

function setClearShown(shown) {
  const btn = clearButton();
  if (btn) btn.style.display = shown ? '' : 'none';
}

function showOmnisearch() {
  injectStyle('omnisearch-style-block', paletteCss);
  const overlay = paletteOverlay();
  if (!overlay) return;
  overlay.style.display = 'flex';
  const input = paletteInput();
  if (input) input.value = '';
  setClearShown(false);
  omnisearchStore.set({ active: -1 });
  renderList(omnisearchStore.get());
  searcher.search('');
  setTimeout(() => paletteInput()?.focus(), FOCUS_DELAY_MS);
}

function hideOmnisearch() {
  const overlay = paletteOverlay();
  if (overlay) overlay.style.display = 'none';
  searcher.close();
  clearList();
}

function omniInput(el) {
  const input = el && typeof el.value === 'string' ? el : paletteInput();
  const value = input ? input.value : '';
  setClearShown(value !== '');
  searcher.search(value);
}

function omniClear() {
  const input = paletteInput();
  if (input) {
    input.value = '';
    input.focus();
  }
  setClearShown(false);
  searcher.search('');
}

function report(what) {
  return (error) => console.error(`[BF] omnisearch ${what} failed:`, error);
}

function omniSelect(index) {
  const item = omnisearchStore.get().items[Number(index)];
  if (!item) return;
  hideOmnisearch();
  Promise.resolve().then(() => openResult(item)).catch(report('open'));
}

function omniHover(index) {
  const i = Number(index);
  if (omnisearchStore.get().active === i) return;
  scrollOnMove = false;
  omnisearchStore.set({ active: i });
}

function omniCreate(type) {
  const { query } = omnisearchStore.get();
  hideOmnisearch();
  Promise.resolve().then(() => createFromQuery(type, query)).catch(report('create'));
}

function omniKeydown(e) {
  const { items, active, query } = omnisearchStore.get();
  switch (e.key) {
    case 'ArrowDown':
    case 'ArrowUp':
      e.preventDefault();
      if (!items.length) return;
      scrollOnMove = true;
      omnisearchStore.set({ active: moveHighlight(active, items.length, e.key) });
      return;
    case 'Enter':
      e.preventDefault();
      if (active >= 0 && active < items.length) omniSelect(active);
      else if (query) omniCreate('chat');
      return;
    case 'Escape':
      // Closing the palette is all Escape does here: the page's own Escape
      // (which would also close quick invoke) must not see it.
      e.preventDefault();
      e.stopPropagation();
      hideOmnisearch();
      return;
    default:
  }
}

register({
  name: 'omnisearch',
  handlers: {
    showOmnisearch, hideOmnisearch, omniInput, omniKeydown, omniClear, omniSelect, omniHover, omniCreate,
    showQuickInvoke: quickInvoke.show, hideQuickInvoke: quickInvoke.hide, submitQuickInvoke: quickInvoke.submit,
  },
  events: { 'quick-invoke': () => quickInvoke.show() },
  keys: omnisearchKeys({ showOmnisearch, hideOmnisearch, showQuickInvoke: quickInvoke.show, hideQuickInvoke: quickInvoke.hide }),
  hooks: {
    boot() {
      document.getElementById('quick-invoke-input')?.addEventListener('keydown', quickInvoke.onKeyDown);
      const btn = document.getElementById('omnisearch-btn');
      if (btn) btn.title = platformKeys('Search (⌘K)');
    },
    signedOut() {
      hideOmnisearch();
      quickInvoke.hide();
    },
  },
});
