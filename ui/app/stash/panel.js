// The Stash panel: its boot and the three listeners on its root that route
// every click, key and change by the root's data-st-* attributes.
import { writeSetting } from '../core/storage.js';
import { openExternalUrl } from '../core/external.js';
import { injectStyle } from '../core/style-block.js';
import { listProjectsForFilter } from '../projects/index.js';
import { stashStore } from './store.js';
import { addTag } from './logic.js';
import { stashRoot, renderView, renderList, renderTagEditor, keepDraft, INTRO_KEY } from './view.js';
import * as act from './actions.js';
import { toggleProjectPicker, closeProjectPicker } from './project-picker.js';
import { mcpPageUrl } from './public-profile.js';
import stashCss from './stash.css?inline';

export const STASH_ROOT_MARKUP = '<div id="st-root" class="st-root"></div>';

// The attributes a click acts on; the nearest element carrying one of them
// gets the click, so a button inside an item never opens the item.
const CLICK_ACTIONS = [
  'data-st-del-confirm', 'data-st-del-cancel', 'data-st-del', 'data-st-togglepublic', 'data-st-tagremove',
  'data-st-filter-clear', 'data-st-filter', 'data-st-more', 'data-st-save', 'data-st-back', 'data-st-savenote',
  'data-st-delete', 'data-st-copy', 'data-st-project', 'data-st-viewpublic', 'data-st-intro-dismiss', 'data-st-mcp',
  'data-st-open',
];
const CLICK_SELECTOR = CLICK_ACTIONS.map((a) => `[${a}]`).join(',');

function onClick(e) {
  const target = e.target;
  // Links in the stash open only through the page's link handling, and only
  // web addresses; anything else is not followed.
  const link = target.closest?.('a');
  if (link) {
    if (!/^https?:\/\//i.test(link.getAttribute('href') || '')) e.preventDefault();
    return;
  }
  const el = target.closest?.(CLICK_SELECTOR);
  if (!el || !stashRoot()?.contains(el)) return;
  const attr = CLICK_ACTIONS.find((a) => el.hasAttribute(a));
  const value = el.getAttribute(attr);
  switch (attr) {
    case 'data-st-open': act.openDetail(value); break;
    case 'data-st-more': act.loadList({ more: true }); break;
    case 'data-st-save': act.addComposed(); break;
    case 'data-st-back': act.showList(); break;
    case 'data-st-savenote': act.saveDetail(); break;
    case 'data-st-delete': act.deleteFromDetail(); break;
    case 'data-st-del': act.askInlineDelete(value); break;
    case 'data-st-del-confirm': act.removeItem(value); break;
    case 'data-st-del-cancel': act.cancelInlineDelete(); break;
    case 'data-st-copy': act.copyAppLink(); break;
    case 'data-st-project': toggleProjectPicker(el, act.refreshItem); break;
    case 'data-st-togglepublic': act.togglePublic(value, el.getAttribute('data-public') === '1'); break;
    case 'data-st-viewpublic': act.openPublicLink(); break;
    case 'data-st-filter': act.setTagFilter(value); break;
    case 'data-st-filter-clear': act.setTagFilter(null); break;
    case 'data-st-intro-dismiss':
      writeSetting(INTRO_KEY, '1');
      el.closest('.st-intro')?.remove();
      break;
    case 'data-st-mcp': openExternalUrl(mcpPageUrl()); break;
    case 'data-st-tagremove': removeTag(el); break;
    default:
  }
}

const zoneOf = (el) => el.closest('[data-st-tagzone]')?.getAttribute('data-st-tagzone');
const tagsKey = (zone) => (zone === 'compose' ? 'composeTags' : 'detailTags');

function removeTag(el) {
  const zone = zoneOf(el);
  if (!zone) return;
  const index = Number(el.getAttribute('data-st-tagremove'));
  stashStore.set({ [tagsKey(zone)]: stashStore.get()[tagsKey(zone)].filter((_, i) => i !== index) });
  renderTagEditor(zone);
}

function onTagKey(e, input) {
  const zone = input.getAttribute('data-st-taginput');
  const key = tagsKey(zone);
  const tags = stashStore.get()[key];
  if (e.key === 'Enter' || e.key === ',') {
    e.preventDefault();
    const next = addTag(tags, input.value);
    if (next !== tags) {
      stashStore.set({ [key]: next });
      renderTagEditor(zone);
    }
  } else if (e.key === 'Backspace' && input.value === '' && tags.length) {
    e.preventDefault();
    stashStore.set({ [key]: tags.slice(0, -1) });
    renderTagEditor(zone);
  }
}

function onKeyDown(e) {
  const input = e.target.closest?.('[data-st-taginput]');
  if (input) {
    onTagKey(e, input);
    return;
  }
  // A focused list item opens on Enter, like a button.
  if (e.key === 'Enter' && e.target.hasAttribute?.('data-st-open')) {
    e.preventDefault();
    act.openDetail(e.target.getAttribute('data-st-open'));
  }
}

function onChange(e) {
  const select = e.target.closest?.('[data-st-project-filter]');
  if (select) act.setProjectFilter(select.value);
}

const boundRoots = new WeakSet();
let projectsAsked = false;

export function bootStash() {
  injectStyle('st-styles', stashCss);
  const root = stashRoot();
  if (!root) return undefined;
  if (!boundRoots.has(root)) {
    boundRoots.add(root);
    root.addEventListener('click', onClick);
    root.addEventListener('keydown', onKeyDown);
    root.addEventListener('change', onChange);
  }
  if (!projectsAsked) {
    projectsAsked = true;
    listProjectsForFilter().then((projects) => {
      stashStore.set({ projects: projects.map((p) => ({ id: p.id, name: p.name })) });
      if (stashStore.get().view === 'list') renderList();
    });
  }
  closeProjectPicker();
  stashStore.set({ view: 'list', openId: null, openItem: null, cursor: null, hasMore: false, filterTag: null, pendingDelete: null });
  renderView();
  return act.loadList();
}

export function resetStash() {
  closeProjectPicker();
  act.forgetLoaded();
  projectsAsked = false;
  stashStore.reset();
}

export function leaveStash() {
  keepDraft();
  closeProjectPicker();
}
