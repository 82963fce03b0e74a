// Where the rest of the chat plugs in: the history list, live sharing, the
// mention menu, the project-templates picker and the agent-action cards are
// separate pieces of this folder. Until one is there its hooks do nothing,
// and the chat works without it. A piece fills its hooks once at load with
// setChatHooks({...}).

const noop = () => undefined;

export const chatHooks = {
  // history list in the sidebar
  historyRedraw: noop,
  historyReload: noop, // reload from the service (or only redraw while a search is active)
  historyRefreshIcons: noop,
  historyIsDrawn: () => false, // whether the conversation's entry is in the drawn list
  // live sharing
  liveStop: noop,
  liveStartOrStop: noop, // after a conversation was loaded
  liveMergeShare: noop, // share fields changed elsewhere (the history menu): merge them, start or stop the stream
  liveCloseDialog: noop,
  liveRefreshControls: noop,
  liveCloseDropdowns: noop,
  livePatch: noop, // send the share settings (and the given extras) to the live link
  liveAnnounceModel: noop,
  liveTeaserCheck: noop,
  liveComposerMarkup: () => '', // the live teaser and toggle in the composer row
  liveDialogMarkup: () => '', // the live-share backdrop and dialog after the composer
  // mentions in the composer
  mentionClose: noop,
  mentionKeydown: () => false, // true when the open menu took the key
  mentionChipBackspace: () => false, // true when a chip deletion took the key
  mentionDisarm: noop,
  mentionInput: noop,
  // project templates picker in the composer
  projectTemplatesMarkup: () => '',
  projectTemplatesProbe: noop,
  // agent-action cards
  sponsoredImpressions: noop,
  framesViewerAdd: noop, // a browser frame for an open frames viewer
};

export function setChatHooks(partial) {
  for (const [name, fn] of Object.entries(partial)) {
    if (!(name in chatHooks)) throw new TypeError(`unknown chat hook ${name}`);
    if (typeof fn !== 'function') throw new TypeError(`chat hook ${name} needs a function`);
    chatHooks[name] = fn;
  }
}

// Calls a hook; its failure never breaks the chat.
export function callChatHook(name, ...args) {
  try {
    return chatHooks[name](...args);
  } catch (e) {
    console.error(`[BF] chat hook ${name} failed:`, e);
    return undefined;
  }
}
