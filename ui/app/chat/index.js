// The chat (not built yet).
import { registerPlaceholder } from '../core/placeholder.js';

registerPlaceholder('chat', {
  handlers: ['quickChatNew', 'quickChatSaveTemplate', 'quickChatFramesStep',
    'quickChatRefreshHistory', 'quickChatToggleSortMenu', 'quickChatToggleHistorySearch', 'quickChatClearAll',
    'quickChatSetSort', 'quickChatOnHistorySearchInput'],
  events: ['quick-chat-stream', 'quick-chat-live'],
});
