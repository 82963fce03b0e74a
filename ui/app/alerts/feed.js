// The Gleanwire activity feed's data: the probe at sign-in, the list, the
// unseen count with the bell dot, and the live change stream, which
// reopens after 1 s, doubling to 60 s, back to 1 s on each "ready".
import { gleanwireRequest } from '../core/proxy.js';
import { createStore } from '../core/store.js';
import { createStreamFollower } from '../core/stream.js';
import { pageState } from '../core/state.js';
import { callHandler } from '../core/registry.js';
import { ensureFreshSession } from '../auth/session.js';
import { changeEffect, feedAlert, feedAlertDue, parseChangeData, prependItem, FEED_LIMIT, DROPDOWN_LIMIT } from './feed-rules.js';
import { readNotificationPrefs } from './prefs.js';
import { desktopAlert } from './permission.js';
import { seenPushEvents } from './polls.js';

export const feedStore = createStore({
  view: 'active', // "active" (the Inbox tab) or "archived"
  items: [],
  loaded: false,
  dropdownOpen: false,
  enabled: false, // the feed answered at sign-in
  unseen: 0,
});

// Views that follow the store: the panel and the dropdown register here.
const views = { panel: null, dropdown: null };
export function setFeedViews(v) {
  Object.assign(views, v);
}

const feedShown = () => pageState.panel === 'gleanwire' && Boolean(document.getElementById('gleanwire-root'));

export function renderDot() {
  document.getElementById('gleanwire-dot')?.classList.toggle('hidden', !(feedStore.get().unseen > 0));
}

function setUnseen(n) {
  feedStore.set({ unseen: Math.max(0, Number(n) || 0) });
  renderDot();
}

function showFeedEntries(on) {
  for (const id of ['gleanwire-btn', 'sidebar-item-gleanwire']) document.getElementById(id)?.classList.toggle('hidden', !on);
}

const encode = (id) => encodeURIComponent(String(id));
export const feedPath = {
  list: (view) => `/app/gleanwire/items?limit=${FEED_LIMIT}&archived=${view === 'archived' ? '1' : '0'}`,
  dropdown: `/app/gleanwire/items?limit=${DROPDOWN_LIMIT}&archived=0`,
  item: (id, action) => `/app/gleanwire/${encode(id)}${action ? `/${action}` : ''}`,
};

// Loads the list of the current view; a failure keeps what is shown.
let latestLoad = 0;
export async function loadFeed() {
  const load = ++latestLoad;
  const view = feedStore.get().view;
  try {
    const r = await gleanwireRequest('GET', feedPath.list(view));
    if (load === latestLoad && feedStore.get().view === view) {
      feedStore.set({ items: Array.isArray(r?.items) ? r.items : [], loaded: true });
    }
  } catch {
    /* the list keeps its last content */
  }
  if (load === latestLoad) views.panel?.renderList();
}

// Marks the feed seen when something is unseen (the panel or dropdown opened).
export function markFeedSeen() {
  if (!(feedStore.get().unseen > 0)) return;
  setUnseen(0);
  gleanwireRequest('POST', '/app/gleanwire/seen').catch(() => {});
}

// ---- the change stream ----

function onChange(payload) {
  const data = parseChangeData(payload?.data);
  if (payload?.event === 'ready') {
    if (data.counts && typeof data.counts === 'object') setUnseen(data.counts.unseen || 0);
    return;
  }
  if (payload?.event !== 'gleanwire') return;
  const effect = changeEffect(data);
  if (!effect) return;
  if (effect.unseen === 'add') setUnseen(feedStore.get().unseen + 1);
  if (effect.unseen === 'zero') setUnseen(0);
  if (effect.item && feedStore.get().view === 'active') {
    feedStore.set({ items: prependItem(feedStore.get().items, effect.item), loaded: true });
  }
  if (effect.refresh) {
    if (feedShown()) views.panel?.refresh();
    else if (feedStore.get().view === 'active') loadFeed();
    if (feedStore.get().dropdownOpen) views.dropdown?.render();
  }
  if (effect.notify) maybeAlert(effect.notify);
}

const follower = createStreamFollower({
  command: 'gleanwire_stream',
  cancelCommand: 'gleanwire_stream_cancel',
  makeRequestId: () => `gleanwire-${Date.now()}-${Math.floor(performance.now())}`,
  backoff: { initialMs: 1000, maxMs: 60000, resetOn: 'ready' },
  canReopen: () => Boolean(pageState.token) && feedStore.get().enabled,
  beforeReopen: () => ensureFreshSession(),
  onPayload: onChange,
});

export function startGleanwireStream() {
  if (!feedStore.get().enabled || follower.active || !pageState.token) return;
  follower.start();
}

export function stopGleanwireStream() {
  follower.stop();
}

// "gleanwire-change": payloads of a stream that was replaced are dropped.
export function handleGleanwireChange(payload) {
  if (!pageState.token) return;
  follower.deliver(payload);
}

export const gleanwireStream = follower;

// ---- start and stop with the session ----

export async function checkGleanwire() {
  if (!pageState.token) return;
  try {
    const r = await gleanwireRequest('GET', '/app/gleanwire/items?limit=1');
    feedStore.set({ enabled: true });
    setUnseen(r?.counts?.unseen || 0);
    showFeedEntries(true);
    startGleanwireStream();
    loadFeed();
  } catch {
    feedStore.set({ enabled: false });
    showFeedEntries(false);
  }
}

export function disableGleanwire() {
  stopGleanwireStream();
  feedStore.set({ enabled: false, unseen: 0, items: [], loaded: false, view: 'active' });
  renderDot();
  showFeedEntries(false);
  views.dropdown?.close();
}

// ---- desktop alerts for new items ----

function maybeAlert(item) {
  const due = feedAlertDue(item, {
    seen: (key) => seenPushEvents.has(key),
    prefs: readNotificationPrefs(),
    focused: document.hasFocus(),
    panel: pageState.panel,
    openTaskCode: callHandler('tasksOpenTaskId') ?? null,
    openConversationId: callHandler('quickChatCurrentConversationId') ?? null,
  });
  if (!due) return;
  seenPushEvents.add(`cv:${item.id}`);
  const { title, body, extra } = feedAlert(item);
  desktopAlert(title, body, extra);
}
