// Live sharing of the chat, as a piece of its own: the handler names of the
// live-share controls, the chat hooks through which the chat starts and
// stops the live stream, and the "quick-chat-live" event's handler.
import { register } from '../core/registry.js';
import { setChatHooks } from './hooks.js';
import { chatStore } from './store.js';
import { stopLive, startOrStopLive, onQuickChatLiveEvent } from './live-stream.js';
import { maybeRevealTeaser, dismissTeaser } from './live-teaser.js';
import { liveComposerMarkup, liveDialogMarkup } from './share-dialog-markup.js';
import {
  refreshLiveControls, openLivePop, toggleLivePop, closeLivePop, livePopCloser, mergeShare, patchLive, enableLive, disableLive, announceModel,
  setShareMode, setGuestMode, applySharePassword, removeSharePassword, generateSharePasswordIntoField, copyLiveUrl,
} from './share-dialog.js';
import { toggleDropdown, closeDropdowns, closeInfoTip, pickExpiry, pickIdle, onExpiryDatetime, toggleInfoTip, dropdownClosers } from './share-dropdowns.js';
import { appsActivate, appsBlur, addAppSlug, removeAppSlug, resActivate, resBlur, addResource, removeResource } from './share-pickers.js';

export { onQuickChatLiveEvent };

setChatHooks({
  liveStop: stopLive,
  liveStartOrStop: startOrStopLive,
  liveMergeShare: mergeShare,
  livePatch: patchLive,
  liveCloseDialog: closeLivePop,
  liveRefreshControls: refreshLiveControls,
  liveCloseDropdowns: () => {
    closeDropdowns();
    closeInfoTip();
  },
  liveAnnounceModel: announceModel,
  liveTeaserCheck: maybeRevealTeaser,
  liveComposerMarkup,
  // The markup is placed right after it is built; its controls are filled
  // then, and a dialog that was open shows again.
  liveDialogMarkup: () => {
    queueMicrotask(() => (chatStore.get().livePopOpen ? openLivePop() : refreshLiveControls()));
    return liveDialogMarkup();
  },
});

register({
  name: 'chatLive',
  handlers: {
    quickChatDismissLiveTeaser: dismissTeaser,
    quickChatToggleLivePop: toggleLivePop,
    quickChatCloseLivePop: closeLivePop,
    quickChatEnableLive: enableLive,
    quickChatPatchLive: () => patchLive(),
    quickChatDisableLive: disableLive,
    quickChatSetShareMode: setShareMode,
    quickChatApplySharePassword: applySharePassword,
    quickChatRemoveSharePassword: removeSharePassword,
    quickChatGenerateSharePassword: generateSharePasswordIntoField,
    quickChatCopyLiveUrl: copyLiveUrl,
    quickChatToggleDd: toggleDropdown,
    quickChatPickExpiry: pickExpiry,
    quickChatPickIdle: pickIdle,
    quickChatOnExpiryDatetime: onExpiryDatetime,
    quickChatToggleInfoTip: toggleInfoTip,
    quickChatSetAppsMode: (mode) => setGuestMode('apps', mode),
    quickChatAppsActivate: appsActivate,
    quickChatAppsBlur: appsBlur,
    quickChatAddAppSlug: addAppSlug,
    quickChatRemoveAppSlug: removeAppSlug,
    quickChatSetAssetsMode: (mode) => setGuestMode('assets', mode),
    quickChatResActivate: resActivate,
    quickChatResBlur: resBlur,
    quickChatAddResource: addResource,
    quickChatRemoveResource: removeResource,
  },
  closers: [livePopCloser, ...dropdownClosers],
  hooks: {
    signedOut: stopLive,
  },
});
