// The native events the page follows. Subscribed once, never removed.
import { listen } from '../bridge.js';
import { pageState } from '../core/state.js';
import { callFeatureQuietly } from '../core/features.js';
import { routeDeepLinks } from '../auth/deep-links.js';
import { showAppScreen } from '../auth/screens.js';
import { switchPanel } from './panels.js';

const forward = (feature) => ({ payload }) => callFeatureQuietly(feature, payload);

export const EVENT_SUBSCRIPTIONS = [
  ['quick-invoke', forward('showQuickInvoke'), true],
  ['navigate-to-quick-chat', () => {
    if (!pageState.token) return;
    showAppScreen();
    switchPanel('quickChat');
  }, true],
  ['deep-link://new-url', ({ payload }) => routeDeepLinks(payload), true],
  ['bf-deep-link-forwarded', ({ payload }) => routeDeepLinks(payload), true],
  ['bf-vaultry-deep-link', forward('handleVaultryDeepLinks'), false],
  ['bf-vaultry-cli-upload', forward('handleVaultryCliUpload'), false],
  ['folder-watcher-file-detected', forward('handleWatchedFileDetected'), false],
  ['vaultry-upload-progress', forward('handleUploadProgress'), false],
  ['quick-chat-stream', forward('handleQuickChatStreamEvent'), false],
  ['quick-chat-live', forward('handleQuickChatLiveEvent'), false],
  ['tasks-change', forward('handleTasksChangeEvent'), false],
  ['gleanwire-change', forward('handleGleanwireChangeEvent'), false],
  ['macos-notification-click', forward('handleMacosNotificationClick'), false],
  ['file-drop', forward('handleFileDrop'), false],
];

export function subscribeToNativeEvents() {
  for (const [name, handler, logFailure] of EVENT_SUBSCRIPTIONS) {
    listen(name, handler).catch((e) => {
      if (logFailure) console.error(`[BF] ${name} listener registration failed:`, e);
    });
  }
}
