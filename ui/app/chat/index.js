// The chat (not built yet): its skeleton names, events and key are wired.
import { register } from '../core/registry.js';
import { pageState } from '../core/state.js';
import { switchPanel } from '../shell/panels.js';
import { showAppScreen } from '../auth/screens.js';
import { chatKeys } from './keys.js';

const noop = () => undefined;
const handlers = Object.fromEntries(['quickChatNew', 'quickChatSaveTemplate', 'quickChatFramesStep',
  'quickChatRefreshHistory', 'quickChatToggleSortMenu', 'quickChatToggleHistorySearch', 'quickChatClearAll',
  'quickChatSetSort', 'quickChatOnHistorySearchInput'].map((n) => [n, noop]));

register({
  name: 'chat',
  handlers,
  events: {
    'quick-chat-stream': noop,
    'quick-chat-live': noop,
    // The tray's "New chat" and similar: open the chat when signed in.
    'navigate-to-quick-chat': () => {
      if (!pageState.token) return;
      showAppScreen();
      switchPanel('quickChat');
    },
  },
  keys: chatKeys({ newChat: () => handlers.quickChatNew() }),
});
