// The chat panel: header, message list and composer, and what happens when
// it is entered and left.
import { trackEvent } from '../core/analytics.js';
import { chatStore } from './store.js';
import { composerMarkup } from './composer-markup.js';
import { callChatHook } from './hooks.js';
import { redrawList, scrollListToEnd } from './list-view.js';
import { focusComposer, refreshPlaceholder, updateSendButton } from './composer.js';
import { renderAttachStrip } from './attachments.js';
import { syncMenus } from './menus.js';
import { closeFontPanel } from './font-size.js';
import { moveTurnToBackground } from './turn.js';
import { injectChatStyles } from './style.js';

const FONT_GLYPH = '<svg viewBox="0 0 20 16" width="18" height="14" aria-hidden="true"><text x="1" y="13" font-size="13" font-weight="600" fill="currentColor">A</text>'
  + '<path d="M15 2l2.5 3h-5zM15 14l2.5-3h-5z" fill="currentColor"/></svg>';

let probed = false;

// The list is filled once the markup is placed (redrawList), so the
// streaming bubble and the live blocks are filled the one way.
const chatContentMarkup = () => `<div id="qc-messages" class="qc-messages" aria-live="polite"></div>${composerMarkup()}`;

export function renderChatPanel() {
  injectChatStyles();
  return `<div class="qc-root">
  <div class="qc-header">
    <h2 class="qc-title">Chats</h2>
    <div class="qc-header-actions">
      <button type="button" class="qc-icon-btn" title="New chat (C)" aria-label="New chat (shortcut: C)" onclick="quickChatNew()"><i class="bi bi-plus-lg"></i></button>
      <button type="button" class="qc-icon-btn" title="MCP connections &amp; tools" aria-label="MCP connections and tools" onclick="openMcpConnections()"><i class="bi bi-hdd-network"></i></button>
      <button type="button" id="qc-fontsize-btn" class="qc-icon-btn" title="Chat text size" aria-label="Chat text size" aria-expanded="false" onclick="quickChatToggleFontSize()">${FONT_GLYPH}</button>
    </div>
  </div>
  <p class="qc-intro">Chat with Corvane — it can use your Files, Pages, tasks, calendar, email, and financial data. For a 24/7 autonomous agent, use a Telegram agent.</p>
  <div id="qc-chat" class="qc-chat">${chatContentMarkup()}</div>
</div>`;
}

function afterContent() {
  redrawList();
  refreshPlaceholder();
  renderAttachStrip();
  syncMenus();
  updateSendButton();
  scrollListToEnd();
}

// After the markup is placed.
export function mountChatPanel() {
  if (!probed) {
    probed = true;
    callChatHook('projectTemplatesProbe');
  }
  callChatHook('historyRedraw');
  afterContent();
  callChatHook('liveRefreshControls');
  focusComposer();
  trackEvent('chat_opened', { surface: 'desktop' });
}

// Redraws the whole chat content (list and composer), when it is shown.
export function redrawChatContent() {
  const host = document.getElementById('qc-chat');
  if (!host) return;
  host.innerHTML = chatContentMarkup();
  afterContent();
}

export function leaveChatPanel() {
  closeFontPanel();
  if (chatStore.get().foregroundReqId) moveTurnToBackground();
}
