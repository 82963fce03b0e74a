// The live-share dialog: opening and closing it, drawing its controls from
// the share state, and the live link's creation, updates and removal.
import { quickChatRequest } from '../core/proxy.js';
import { showToast } from '../core/toast.js';
import { openGenericConfirm } from '../core/modal.js';
import { copyToClipboard } from '../core/clipboard.js';
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import { updateEntry } from './history-actions.js';
import { drawLiveToggle } from './live-toggle.js';
import { startOrStopLive } from './live-stream.js';
import { dismissTeaser } from './live-teaser.js';
import { closeDropdowns, closeInfoTip, drawExpiry, drawIdle } from './share-dropdowns.js';
import { drawPickers } from './share-pickers.js';
import {
  shareSettingsBody, shareFieldsOf, generateSharePassword, GENERATED_STATUS, SHARE_MODES, GUEST_MODES,
} from './live-core.js';

const byId = (id) => document.getElementById(id);
const sharePath = (id) => `/app/quick-chat/conversations/${encodeURIComponent(id)}/share`;
const share = () => chatStore.get().share;

// ---- drawing ----

function markSegments(id, value) {
  for (const btn of byId(id)?.querySelectorAll('.qc-seg-btn') || []) {
    const on = btn.getAttribute('data-value') === value;
    btn.classList.toggle('active', on);
    btn.setAttribute('aria-pressed', String(on));
  }
}

export function drawSegments() {
  const s = share();
  markSegments('qc-share-mode-seg', s.share_mode || 'view');
  markSegments('qc-apps-seg', s.guest_apps_mode || 'none');
  markSegments('qc-assets-seg', s.guest_assets_mode || 'none');
}

function setChecked(id, on) {
  const el = byId(id);
  if (el) el.checked = on;
}

// The dialog and the toggle as the share state says.
export function refreshLiveControls() {
  drawLiveToggle();
  const s = share();
  const isPublic = s.is_public === true;
  byId('qc-live-off')?.classList.toggle('hidden', isPublic);
  byId('qc-live-on')?.classList.toggle('hidden', !isPublic);
  // The boxes follow the share state while private too: creating the link
  // sends what they hold, and that must be what the dialog then shows.
  setChecked('qc-show-model', s.show_model !== false);
  setChecked('qc-show-presence', s.show_presence !== false);
  setChecked('qc-lock-away', s.lock_when_owner_away === true);
  if (!isPublic) return;
  const url = byId('qc-live-url');
  if (url) url.value = s.shareUrl || '';
  drawSegments();
  drawPickers();
  const status = byId('qc-pw-status');
  if (status) status.textContent = s.has_password ? 'Password set' : 'No password set';
  byId('qc-pw-remove')?.classList.toggle('hidden', !s.has_password);
  drawIdle();
  drawExpiry();
}

// ---- the dialog ----

const dialogOpen = () => Boolean(byId('qc-live-pop') && !byId('qc-live-pop').classList.contains('hidden'));

function onDialogScroll() {
  closeDropdowns();
  closeInfoTip();
}

export function openLivePop() {
  const pop = byId('qc-live-pop');
  if (!pop) return;
  dismissTeaser();
  byId('qc-live-backdrop')?.classList.remove('hidden');
  pop.classList.remove('hidden');
  chatStore.set({ livePopOpen: true });
  refreshLiveControls();
  pop.removeEventListener('scroll', onDialogScroll, true);
  pop.addEventListener('scroll', onDialogScroll, true);
}

export function closeLivePop() {
  byId('qc-live-backdrop')?.classList.add('hidden');
  byId('qc-live-pop')?.classList.add('hidden');
  chatStore.set({ livePopOpen: false });
  closeDropdowns();
  closeInfoTip();
}

export function toggleLivePop() {
  if (dialogOpen()) closeLivePop();
  else openLivePop();
}

// A click outside the dialog, the toggle, the tip and the drop-down menus closes it.
export const livePopCloser = {
  inside: (t) => {
    if (t && t.isConnected === false) return true;
    return Boolean(t && typeof t.closest === 'function' && t.closest('#qc-live-pop, #qc-live-toggle, .qc-tip, .qc-dd-menu, #modal-confirm'));
  },
  close: () => {
    if (dialogOpen()) closeLivePop();
  },
  open: () => (dialogOpen() ? byId('qc-live-pop') : null),
};

// ---- the share state ----

// Given fields overwrite the share state; the controls and the live stream follow.
export function mergeShare(fields) {
  chatStore.set({ share: { ...share(), ...fields } });
  refreshLiveControls();
  startOrStopLive();
}

function checkBoxes() {
  const read = (id) => (byId(id) ? byId(id).checked : undefined);
  return { showModel: read('qc-show-model'), showPresence: read('qc-show-presence'), lockAway: read('qc-lock-away') };
}

// Sends the current settings (and the asked extras) to the live link; true when done.
export async function patchLive(extras = {}) {
  const id = chatStore.get().conversationId;
  if (!id || share().is_public !== true) return false;
  let json;
  try {
    json = await quickChatRequest('PATCH', sharePath(id), shareSettingsBody(share(), checkBoxes(), extras));
  } catch {
    showToast('Could not update share settings.', 'error');
    return false;
  }
  if (chatStore.get().conversationId !== id) return true;
  mergeShare({ ...shareFieldsOf(json), is_public: true, shareUrl: share().shareUrl });
  return true;
}

async function conversationToShare() {
  const shown = chatStore.get().conversationId;
  if (shown) return shown;
  let json = null;
  try {
    json = await quickChatRequest('POST', '/app/quick-chat/conversations', {});
  } catch {
    /* reported below */
  }
  const id = json?.conversation?.id;
  if (typeof id !== 'string' && typeof id !== 'number') return null;
  if (!chatStore.get().conversationId) chatStore.set({ conversationId: String(id) });
  return String(id);
}

export async function enableLive() {
  const id = await conversationToShare();
  if (!id) {
    showToast('Could not start a shareable chat.', 'error');
    return;
  }
  const field = byId('qc-pw-input');
  const password = field ? field.value.trim() : '';
  let json;
  try {
    json = await quickChatRequest('POST', sharePath(id), shareSettingsBody(share(), checkBoxes(), password ? { password } : {}));
    if (!json || typeof json.shareUrl !== 'string' || !json.shareUrl) throw new Error('no link');
  } catch {
    showToast('Could not create a live link.', 'error');
    return;
  }
  if (chatStore.get().conversationId !== id) return;
  if (field) field.value = '';
  mergeShare({ ...shareFieldsOf(json), is_public: true, shareUrl: json.shareUrl });
  callChatHook('historyReload');
  announceModel(chatStore.get().model);
  await copyToClipboard(json.shareUrl);
  showToast('Live link created — copied to clipboard', 'success');
}

export function disableLive() {
  const id = chatStore.get().conversationId;
  if (!id) {
    closeLivePop();
    return;
  }
  openGenericConfirm('Stop sharing?', 'This revokes the public link for this conversation. Anyone watching will be disconnected.', async () => {
    try {
      await quickChatRequest('DELETE', sharePath(id));
    } catch {
      showToast('Could not stop sharing.', 'error');
      return;
    }
    updateEntry(id, { is_public: false });
    callChatHook('historyRedraw');
    if (chatStore.get().conversationId === id) {
      mergeShare({ is_public: false, shareUrl: null, has_password: false });
      closeLivePop();
    }
    showToast('Stopped sharing', 'success');
  });
}

// After a model was chosen and after the link was created.
export function announceModel(model) {
  const s = chatStore.get();
  if (!s.conversationId || s.share.is_public !== true) return;
  const path = `/app/quick-chat/conversations/${encodeURIComponent(s.conversationId)}/model`;
  quickChatRequest('POST', path, { model: typeof model === 'string' ? model : '' }).catch(() => {});
}

// ---- who may take part, and what guests may use ----

export function setShareMode(mode) {
  if (!SHARE_MODES.includes(mode)) return;
  chatStore.set({ share: { ...share(), share_mode: mode } });
  refreshLiveControls();
  patchLive();
}

const GUEST_GRANTS = {
  apps: {
    key: 'guest_apps_mode',
    warning: 'Guests who can chat will be able to use every connected app through the agent. Only do this for people you trust.',
  },
  assets: {
    key: 'guest_assets_mode',
    warning: 'Guests who can chat will be able to use your entire workspace (all Pages, Files, Tasks, Sites, Gmail, Calendar & Financial tools) through the agent. Only do this for people you trust.',
  },
};

export function setGuestMode(kind, mode) {
  const grant = GUEST_GRANTS[kind];
  if (!grant || !GUEST_MODES.includes(mode) || share()[grant.key] === mode) return;
  const store = () => {
    chatStore.set({ share: { ...share(), [grant.key]: mode } });
    drawSegments();
    drawPickers();
    if (share().is_public === true) patchLive();
  };
  if (mode !== 'all') {
    store();
    return;
  }
  drawSegments(); // the old mode stays marked until confirmed
  openGenericConfirm('Grant full access?', grant.warning, store);
}

// ---- password ----

export function applySharePassword() {
  const field = byId('qc-pw-input');
  const password = field ? field.value.trim() : '';
  if (!password) {
    showToast('Enter or generate a password first.', 'error');
    return;
  }
  patchLive({ password }).then((done) => {
    if (done && field) field.value = '';
  });
}

export function removeSharePassword() {
  patchLive({ clearPassword: true });
}

export function generateSharePasswordIntoField() {
  const status = byId('qc-pw-status');
  const password = generateSharePassword();
  if (!password) {
    if (status) status.textContent = 'No secure random source here to generate a password — type one instead.';
    return;
  }
  const field = byId('qc-pw-input');
  if (field) field.value = password;
  copyToClipboard(password);
  if (status) status.textContent = GENERATED_STATUS;
}

// ---- the link ----

let copiedTimer = null;

export async function copyLiveUrl() {
  const text = byId('qc-live-url')?.value || '';
  if (!text) return;
  await copyToClipboard(text);
  const icon = byId('qc-live-copy')?.querySelector('i');
  if (!icon) return;
  icon.className = 'bi bi-check2';
  clearTimeout(copiedTimer);
  copiedTimer = setTimeout(() => {
    icon.className = 'bi bi-clipboard';
  }, 1500);
}
