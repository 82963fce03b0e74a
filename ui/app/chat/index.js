// The chat: the page's main surface. The one file other features import.
import { register } from '../core/registry.js';
import { pageState } from '../core/state.js';
import { themeRequest } from '../core/proxy.js';
import { isInsideRenderedContent } from '../core/markup.js';
import { switchPanel } from '../shell/panels.js';
import { showAppScreen } from '../auth/screens.js';
import { chatKeys } from './keys.js';
import { chatStore } from './store.js';
import { configureTurns, quickChatSend, quickChatSendOrStop, quickChatStop, quickChatRetry, onQuickChatStreamEvent, cancelAllTurns } from './turn.js';
import { configureList, cancelPatches, tickWorkTimers } from './list-view.js';
import { quickChatNew, quickChatResume, refreshConversation, currentConversationId, prepareConversation } from './conversation.js';
import { quickChatAttachFile, quickChatRemovePendingAttachment, quickChatOpenAttachment } from './attachments.js';
import { onComposerInput, onComposerKeydown, onComposerPaste, refreshPlaceholder, updateSendButton } from './composer.js';
import { renderChatPanel, mountChatPanel, leaveChatPanel, redrawChatContent } from './panel.js';
import { menuClosers } from './menus.js';
import { quickChatSelectMention } from './mention-menu.js';
import { quickChatToggleModelMenu, quickChatFilterModels, quickChatSelectModel, quickChatRetryModels, onModelMenuClick, refreshModelButton } from './model-menu.js';
import {
  quickChatToggleTemplateMenu, quickChatFilterTemplates, quickChatRecallTemplate, quickChatRecallPublicPrompt, quickChatInsertPrompt, onTemplateItemClick,
  quickChatSaveAsTemplate, quickChatOpenTemplateEdit, quickChatSaveTemplate, quickChatOpenTemplateManage, quickChatConfirmDeleteTemplate,
} from './templates.js';
import { quickChatToggleMcpMenu, quickChatOpenMcpTools } from './mcp-menu.js';
import { quickChatToggleVoice } from './voice.js';
import { quickChatImprovePrompt, quickChatUndoImprove, clearImproveUndo } from './improve.js';
import {
  quickChatCopy, quickChatCopyMessage, quickChatCreateTaskFromMsg, quickChatCreatePageFromMsg, quickChatShareMessage, quickChatDeleteMessage,
} from './message-actions.js';
import { openModelUpgradeModal, openOpenRouterInfoModal } from './upgrade-modal.js';
import { startHistory, applyStoredSort, markSortMenu } from './history.js';
import { cardHandlers } from './cards/index.js';
import { onQuickChatLiveEvent } from './live.js';
import { messagesWithUnsent, unsentBook } from './unsent.js';
import { applyServiceFontScale, applyStoredFontScale, fontPanelCloser, quickChatToggleFontSize, quickChatFontSizeInput, quickChatFontSizeReset } from './font-size.js';

export { chatStore } from './store.js';
export { injectChatStyles } from './style.js';
export { setChatHooks } from './hooks.js';
export { registerCardRenderer } from './cards.js';
// A follow-up suggestion chosen under a reply: sent as the next message.
export { useSuggestion } from './cards/index.js';
export { providerIconMarkup } from './model-icons.js';
export { openModelUpgradeModal } from './upgrade-modal.js';
export { modelCostLine } from './format.js';
export { lockedModelItemMarkup } from './model-menu.js';
export { costPillMarkup } from './message-markup.js';
export { loadModelCatalog, modelName, modelMenuSections } from './model-catalog.js';
// The shared Markdown renderers, for features that reach them through the chat.
export { renderMarkdown, renderInlineMarkdown } from '../core/sanitize.js';
export { renderMarkdownWithMentions, stripMentionTokens } from '../core/mentions.js';
export { putComposerText, readComposer, clearComposer } from './composer.js';
export { redrawList } from './list-view.js';
export { refreshConversation };

configureTurns({ resume: quickChatResume, clearUndo: clearImproveUndo });
configureList({
  redrawn: () => {
    updateSendButton();
    refreshPlaceholder();
  },
  missing: redrawChatContent,
});

// Favourites, the cost setting and the text size come with the user's
// advanced settings at sign-in.
async function readAdvancedSettings() {
  applyStoredFontScale();
  try {
    const json = await themeRequest('GET', '/app/settings/advanced');
    const adv = json?.advanced_settings && typeof json.advanced_settings === 'object' ? json.advanced_settings : {};
    chatStore.set({
      favoriteModels: Array.isArray(adv.favorite_models) ? adv.favorite_models.filter((m) => typeof m === 'string') : [],
      showModelCost: adv.show_model_cost !== false,
    });
    applyServiceFontScale(adv);
    applyStoredSort(adv);
  } catch {
    /* the local text size stays */
    markSortMenu();
  }
}

// Web links in replies open in the browser (the page's link handler); a
// click on any other link inside rendered content does nothing at all.
function keepRenderedLinksInert(e) {
  const link = e.target && typeof e.target.closest === 'function' ? e.target.closest('a') : null;
  if (link && isInsideRenderedContent(link)) e.preventDefault();
  return false;
}

const noop = () => undefined;

register({
  name: 'chat',
  handlers: {
    quickChatNew, quickChatResume, quickChatSend, quickChatSendOrStop, quickChatStop, quickChatRetry,
    quickChatAttachFile, quickChatRemovePendingAttachment, quickChatOpenAttachment, quickChatSelectMention,
    quickChatKeydown: (e) => onComposerKeydown(e, { send: quickChatSend }),
    quickChatPaste: onComposerPaste,
    quickChatComposerInput: onComposerInput,
    quickChatToggleModelMenu, quickChatFilterModels, quickChatSelectModel, quickChatRetryModels,
    quickChatToggleTemplateMenu, quickChatFilterTemplates, quickChatRecallTemplate, quickChatRecallPublicPrompt, quickChatInsertPrompt,
    quickChatSaveAsTemplate, quickChatOpenTemplateEdit, quickChatSaveTemplate, quickChatOpenTemplateManage, quickChatConfirmDeleteTemplate,
    quickChatToggleMcpMenu, quickChatOpenMcpTools, quickChatToggleVoice, quickChatImprovePrompt, quickChatUndoImprove,
    quickChatCopy, quickChatCopyMessage, quickChatCreateTaskFromMsg, quickChatCreatePageFromMsg, quickChatShareMessage, quickChatDeleteMessage,
    openModelUpgradeModal, openOpenRouterInfoModal,
    quickChatToggleFontSize, quickChatFontSizeInput, quickChatFontSizeReset,
    // For the activity feed: which conversation is open, and showing one as loading before it opens.
    quickChatCurrentConversationId: currentConversationId,
    quickChatPrepareConversation: prepareConversation,
    ...cardHandlers,
  },
  panels: {
    quickChat: { render: renderChatPanel, load: mountChatPanel, leave: leaveChatPanel },
  },
  events: {
    'quick-chat-stream': onQuickChatStreamEvent,
    'quick-chat-live': onQuickChatLiveEvent,
    // The tray's "New chat" and similar: open the chat when signed in.
    'navigate-to-quick-chat': () => {
      if (!pageState.token) return;
      showAppScreen();
      switchPanel('quickChat');
    },
  },
  keys: chatKeys({ newChat: () => quickChatNew() }),
  closers: [...menuClosers, fontPanelCloser],
  clicks: [onModelMenuClick, onTemplateItemClick, keepRenderedLinksInert],
  hooks: {
    // The advanced settings first (they hold the history's sort), then the history and its timer.
    signedIn: () => {
      // A new chat shows the failed turns it had before the page loaded.
      const s = chatStore.get();
      if (!s.conversationId && !s.messages.length) chatStore.set({ messages: messagesWithUnsent(null, []) });
      return readAdvancedSettings().then(() => {
        refreshModelButton();
        return startHistory();
      });
    },
    signedOut: () => {
      cancelAllTurns();
      cancelPatches();
      chatStore.reset();
      unsentBook.clear();
    },
    tick: (now) => tickWorkTimers(typeof now === 'number' ? now : Date.now()),
  },
});
