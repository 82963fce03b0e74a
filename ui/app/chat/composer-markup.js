// Markup of the composer under the message list: the field, the attachment
// strip and the row of controls with their menus.
import { escapeHtml } from '../core/text.js';
import { chatStore } from './store.js';
import { callChatHook } from './hooks.js';
import { modelName } from './model-catalog.js';
import { providerIconMarkup } from './model-icons.js';

// Voice input needs the web view's speech recognition; where there is none
// (WebKitGTK has none) the microphone is left out.
export const speechRecognitionClass = () => globalThis.SpeechRecognition || globalThis.webkitSpeechRecognition || null;

export function modelButtonInner(model) {
  const icon = model ? providerIconMarkup(model) : '<i class="bi bi-cpu"></i>';
  const label = model ? modelName(model) : 'Default';
  return `<span class="qc-model-icon" id="qc-model-icon">${icon}</span><span class="qc-model-label" id="qc-model-label">${escapeHtml(label)}</span><i class="bi bi-chevron-down qc-model-chev"></i>`;
}

function ctl(id, cls, title, icon, call, extra = '') {
  return `<button type="button" id="${id}" class="${cls}" title="${title}" aria-label="${title}" onclick="${call}"${extra}><i class="bi ${icon}"></i></button>`;
}

export function composerMarkup() {
  const s = chatStore.get();
  const placeholder = s.messages.length ? 'Keep going…' : 'Message Corvane…';
  const mic = speechRecognitionClass() ? ctl('qc-mic', 'qc-ctl qc-mic', 'Voice input', 'bi-mic', 'quickChatToggleVoice()') : '';
  return `<div class="qc-composer">
  <div id="qc-mention-menu" class="qc-mention-menu hidden"><div id="qc-mention-list" class="qc-mention-list"></div></div>
  <button type="button" id="qc-improve-undo" class="qc-improve-undo" title="Undo improve" aria-label="Undo improve" onclick="quickChatUndoImprove()" hidden><i class="bi bi-arrow-counterclockwise"></i> Undo improve</button>
  <div id="qc-attach-strip" class="qc-attach-strip hidden"></div>
  <div id="qc-input" class="qc-input qc-input-empty" contenteditable="true" role="textbox" aria-multiline="true" aria-label="Message" placeholder="${escapeHtml(placeholder)}"
    onkeydown="quickChatKeydown(event)" onpaste="quickChatPaste(event)" oninput="quickChatComposerInput(event)"></div>
  <div class="qc-composer-row">
    <div class="qc-composer-left">
      <div class="qc-menu-wrap">
        <button type="button" id="qc-model-btn" class="qc-model-btn" title="Choose model" aria-haspopup="true" aria-expanded="false" onclick="quickChatToggleModelMenu()">${modelButtonInner(s.model)}</button>
        <div id="qc-model-menu" class="qc-menu qc-model-menu hidden">
          <input id="qc-model-search" class="qc-menu-search" type="text" placeholder="Search models…" aria-label="Search models" data-menu-for="qc-model-list" autocomplete="off" spellcheck="false" oninput="quickChatFilterModels(this.value)">
          <div id="qc-model-list" class="qc-menu-list" aria-label="Models"></div>
        </div>
      </div>
      <div class="qc-menu-wrap">
        ${ctl('qc-tmpl-btn', 'qc-ctl qc-tmpl-btn', 'Prompt templates', 'bi-bookmarks', 'quickChatToggleTemplateMenu()')}
        <div id="qc-tmpl-menu" class="qc-menu qc-tmpl-menu hidden">
          <input id="qc-tmpl-search" class="qc-menu-search" type="text" placeholder="Search templates…" aria-label="Search templates" autocomplete="off" spellcheck="false" oninput="quickChatFilterTemplates(this.value)">
          <div id="qc-tmpl-list" class="qc-menu-list"></div>
          <button type="button" class="qc-menu-foot" onclick="quickChatOpenTemplateManage()"><i class="bi bi-gear"></i> Manage templates</button>
        </div>
      </div>
      <div class="qc-menu-wrap">
        ${ctl('qc-mcp-btn', 'qc-ctl qc-mcp-btn', 'MCP servers', 'bi-plug', 'quickChatToggleMcpMenu()')}
        <div id="qc-mcp-menu" class="qc-menu qc-mcp-menu hidden">
          <div id="qc-mcp-list" class="qc-menu-list"></div>
          <button type="button" class="qc-menu-foot" onclick="switchPanel('mcpServers')"><i class="bi bi-gear"></i> Manage servers</button>
        </div>
      </div>
      ${callChatHook('projectTemplatesMarkup') || ''}
    </div>
    <div class="qc-composer-right">
      ${callChatHook('liveComposerMarkup') || ''}
      ${ctl('qc-attach', 'qc-ctl qc-attach', 'Attach files', 'bi-paperclip', 'quickChatAttachFile()')}
      ${ctl('qc-improve', 'qc-ctl qc-improve', 'Improve prompt', 'bi-magic', 'quickChatImprovePrompt()')}
      ${mic}
      <button type="button" id="qc-send" class="qc-send" title="Send" aria-label="Send" onclick="quickChatSendOrStop()" disabled><i class="bi bi-arrow-up"></i></button>
    </div>
  </div>
</div>${callChatHook('liveDialogMarkup') || ''}`;
}
