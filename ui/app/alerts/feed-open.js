// Opening a feed item from the panel, the dropdown or a notification: mark
// it read, go to its panel and open what it names there. The other
// features' openers are looked up by name; a missing one is skipped.
import { gleanwireRequest } from '../core/proxy.js';
import { callHandler } from '../core/registry.js';
import { switchPanel } from '../shell/panels.js';
import { feedPanel } from './feed-rules.js';
import { feedPath, loadFeed } from './feed.js';

export const OPEN_DELAY_MS = 140;

const OPENERS = {
  task_run: (d) => d.task_code && callHandler('tasksOpenEditor', d.task_code),
  runbook_run: (d) => d.runbook_id && callHandler('runbooksOpenFromNav', d.runbook_id),
  chat_turn: (d) => d.conversation_id && callHandler('quickChatResume', d.conversation_id, true),
  stash: (d) => d.stash_code && callHandler('stashOpenItem', d.stash_code),
};

export async function openGleanwireItem(item) {
  if (!item) return;
  const data = item.data || {};
  if (item.id) gleanwireRequest('POST', feedPath.item(item.id, 'read')).catch(() => {});
  const panel = feedPanel(item.type);
  if (!panel) {
    await switchPanel('gleanwire');
    loadFeed();
    return;
  }
  // The chat shows the conversation's place at once, loading, so the panel
  // does not flash the previous one.
  if (item.type === 'chat_turn' && data.conversation_id) callHandler('quickChatPrepareConversation', data.conversation_id);
  await switchPanel(panel);
  setTimeout(() => OPENERS[item.type]?.(data), OPEN_DELAY_MS);
}

// "macos-notification-click": a feed alert the user clicked (macOS only).
export function handleNotificationClick(payload) {
  if (payload?.kind !== 'gleanwire') return;
  openGleanwireItem({
    id: payload.id,
    type: payload.type,
    data: { task_code: payload.task_code, runbook_id: payload.runbook_id, conversation_id: payload.conversation_id },
  });
}
