// The table of global handlers that inline markup may call. Features add
// their handlers with registerHandlers; publishHandlers puts the whole
// table on the page's global object once the script has been evaluated.
import { callFeature } from './features.js';

const table = new Map();

// The names the page skeleton calls inline. Until a feature registers one
// of them, the published name forwards to the feature registry, so a
// feature that registers later is still reached.
export const SKELETON_HANDLERS = [
  'switchPanel', 'openExternalUrl', 'openGenericConfirm', 'executeConfirmAction', 'closeModal',
  'startBrowserAuth', 'handleSignOut', 'confirmSignOut',
  'toggleAppSidebar', 'appSplitterDown', 'desktopNavSettingsReset',
  'showOmnisearch', 'hideOmnisearch', 'omniInput', 'omniKeydown', 'omniClear', 'hideQuickInvoke', 'submitQuickInvoke',
  'toggleGleanwireDropdown', 'cycleTheme', 'showSettings', 'quickChatNew',
  'quickChatRefreshHistory', 'quickChatToggleSortMenu', 'quickChatToggleHistorySearch', 'quickChatClearAll',
  'quickChatSetSort', 'quickChatOnHistorySearchInput', 'quickChatFramesStep', 'quickChatSaveTemplate',
  'confirmDeleteCancel', 'confirmDeleteExecute', 'sendFileTaskCancel', 'sendFileTaskExecute',
  'copyVaultryShareLink', 'unshareVaultryFromModal', 'submitCreateAgent', 'submitRepurpose', 'addNoteSubmit',
  'mcpSaveConfig',
];

export function registerHandlers(handlers) {
  for (const [name, fn] of Object.entries(handlers)) {
    if (typeof fn !== 'function') throw new TypeError(`handler ${name} needs a function`);
    table.set(name, fn);
  }
}

export function publishHandlers(target = globalThis) {
  for (const name of SKELETON_HANDLERS) {
    if (!table.has(name)) table.set(name, (...args) => callFeature(name, ...args));
  }
  for (const [name, fn] of table) target[name] = fn;
}
