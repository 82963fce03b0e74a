// Markup of live sharing: the teaser and the toggle in the composer row, and
// the live-share dialog after the composer. The dialog is drawn empty of
// state; refreshing the controls (share-dialog.js) fills it from the share
// state.
import { escapeHtml } from '../core/text.js';
import { EXPIRY_ITEMS, IDLE_ITEMS } from './live-core.js';

export const EXPIRY_TIP = 'When this time is reached, the public link is automatically disabled and any connected guests are disconnected. Times snap to the hour or half-hour.';
export const IDLE_TIP = "After this much time with no new messages, guest messaging is paused while you're away. It resumes automatically when you're back in the chat or a new message is sent — the link stays live.";

export function liveComposerMarkup() {
  return `<div class="qc-live-wrap">
  <div id="qc-live-teaser" class="qc-live-teaser hidden" role="note">Collaborating on a project? Start a multi-player chat.<button type="button" class="qc-live-teaser-x" title="Dismiss" aria-label="Dismiss" onclick="quickChatDismissLiveTeaser(event)">×</button></div>
  <button type="button" id="qc-live-toggle" class="qc-ctl qc-live-toggle" title="Share as a live link (currently private)" aria-label="Share as a live link (currently private)" onclick="quickChatToggleLivePop()"><i class="bi bi-lock"></i></button>
</div>`;
}

const segments = (id, call, items) => `<div id="${id}" class="qc-seg" role="group">${items.map(([value, label]) => (
  `<button type="button" class="qc-seg-btn" data-value="${value}" onclick="${call}(this.dataset.value)">${escapeHtml(label)}</button>`
)).join('')}</div>`;

const check = (id, label) => `<label class="qc-live-check"><input type="checkbox" id="${id}" onchange="quickChatPatchLive()"> <span>${escapeHtml(label)}</span></label>`;

const infoButton = (tip) => `<button type="button" class="qc-info" title="More about this" aria-label="More about this" data-tip="${escapeHtml(tip)}" onclick="quickChatToggleInfoTip(this)"><i class="bi bi-info-circle"></i></button>`;

function dropdown(kind, items, pick) {
  return `<div id="qc-${kind}-dd" class="qc-dd">
  <button type="button" id="qc-${kind}-btn" class="qc-dd-btn" aria-haspopup="menu" onclick="quickChatToggleDd('${kind}')"><span id="qc-${kind}-label">${escapeHtml(items[0][1])}</span><i class="bi bi-chevron-down"></i></button>
  <div id="qc-${kind}-menu" class="qc-dd-menu hidden" role="menu" data-dd="${kind}">${items.map(([value, label]) => (
    `<button type="button" class="qc-dd-item" role="menuitem" data-value="${value}" onclick="${pick}(this.dataset.value)">${escapeHtml(label)}</button>`
  )).join('')}</div>
</div>`;
}

function picker(kind, activate, blur, placeholder) {
  return `<div id="qc-${kind}-picker" class="qc-picker hidden">
  <div id="qc-${kind}-chips" class="qc-picker-chips"></div>
  <input type="text" id="qc-${kind}-input" class="qc-live-field" placeholder="${escapeHtml(placeholder)}" autocomplete="off" spellcheck="false" onfocus="${activate}()" oninput="${activate}()" onblur="${blur}()">
  <div id="qc-${kind}-suggest" class="qc-picker-suggest hidden" role="listbox"></div>
</div>`;
}

const group = (title, body) => `<div class="qc-live-group"><div class="qc-live-group-title">${escapeHtml(title)}</div>${body}</div>`;

export function liveDialogMarkup() {
  return `<div id="qc-live-backdrop" class="qc-live-backdrop hidden" onclick="quickChatCloseLivePop()"></div>
<div id="qc-live-pop" class="qc-live-pop hidden" role="dialog" aria-modal="true" aria-label="Live share">
  <div class="qc-live-head"><div class="qc-live-title"><i class="bi bi-broadcast"></i> Live share</div>
    <button type="button" class="qc-icon-btn" title="Close" aria-label="Close" onclick="quickChatCloseLivePop()"><i class="bi bi-x-lg"></i></button></div>
  <div id="qc-live-off" class="qc-live-off">
    <p>Turn this conversation into a live link. Anyone you share it with can watch it update in real time — and chat too, if you allow it.</p>
    <button type="button" id="qc-live-enable" class="qc-live-primary" onclick="quickChatEnableLive()"><i class="bi bi-broadcast-pin"></i> Create live link</button>
  </div>
  <div id="qc-live-on" class="qc-live-on hidden">
    <div class="qc-live-url-row">
      <input type="text" id="qc-live-url" class="qc-live-field" readonly onclick="this.select()">
      <button type="button" id="qc-live-copy" class="qc-icon-btn" title="Copy link" aria-label="Copy link" onclick="quickChatCopyLiveUrl()"><i class="bi bi-clipboard"></i></button>
    </div>
    ${group('Who can participate', segments('qc-share-mode-seg', 'quickChatSetShareMode', [['view', 'View only'], ['chat', 'Can chat']]))}
    ${group('Visible to others', `${check('qc-show-model', 'Model in use')}${check('qc-show-presence', 'Participants & join/leave')}`)}
    ${group('Apps guests can use', `${segments('qc-apps-seg', 'quickChatSetAppsMode', [['none', 'None'], ['selected', 'Selected'], ['all', 'All apps']])}
      ${picker('apps', 'quickChatAppsActivate', 'quickChatAppsBlur', 'Add an app…')}
      <div class="qc-live-help">None = model only. Selected = just the apps you pick. All = every connected app.</div>`)}
    ${group('Assets guests can use', `${segments('qc-assets-seg', 'quickChatSetAssetsMode', [['none', 'None'], ['selected', 'Selected'], ['all', 'All']])}
      ${picker('res', 'quickChatResActivate', 'quickChatResBlur', 'Add a page, task, file or stash item…')}
      <div class="qc-live-help">None = no Pages/Tasks/Files. Selected = only the items you add. All = your full workspace tools.</div>`)}
    ${group('Password', `<div class="qc-live-pw-row">
      <input type="text" id="qc-pw-input" class="qc-live-field" placeholder="Optional — protect the link" autocomplete="off" spellcheck="false">
      <button type="button" class="qc-icon-btn" title="Generate a secure password" aria-label="Generate a secure password" onclick="quickChatGenerateSharePassword()"><i class="bi bi-shuffle"></i></button>
      <button type="button" class="qc-live-btn" onclick="quickChatApplySharePassword()">Set password</button>
    </div>
    <div class="qc-live-pw-foot"><span id="qc-pw-status" class="qc-live-help">No password set</span>
      <button type="button" id="qc-pw-remove" class="qc-live-link hidden" onclick="quickChatRemoveSharePassword()">Remove</button></div>`)}
    <details class="qc-live-more"><summary>More settings</summary>
      <div class="qc-live-group-title">Expiration</div>
      <div class="qc-live-setting"><span>Expire link</span>${infoButton(EXPIRY_TIP)}${dropdown('expiry', EXPIRY_ITEMS, 'quickChatPickExpiry')}</div>
      <input type="datetime-local" id="qc-expiry-datetime" class="qc-live-field hidden" step="1800" onchange="quickChatOnExpiryDatetime(this.value)">
      <div class="qc-live-setting"><span>Idle timeout</span>${infoButton(IDLE_TIP)}${dropdown('idle', IDLE_ITEMS, 'quickChatPickIdle')}</div>
      ${check('qc-lock-away', "Pause guest messages while I'm away")}
      <div id="qc-expiry-note" class="qc-live-help">No expiry — the link stays live until you stop sharing.</div>
    </details>
    <button type="button" id="qc-live-stop" class="qc-live-danger" onclick="quickChatDisableLive()"><i class="bi bi-slash-circle"></i> Stop sharing</button>
  </div>
</div>`;
}
