// The browser take-over card: the agent's browser needs the user for a
// step; the user opens the live browser, finishes, and hands it back.
import { escapeHtml } from '../../core/text.js';
import { takeoverRequest } from '../../core/proxy.js';
import { openExternalUrl } from '../../core/external.js';
import { showToast } from '../../core/toast.js';
import { serviceAddress } from '../../core/service-address.js';
import { takeoverAddress, takeoverNote } from './text-rules.js';
import { failureText, isSending } from './card-state.js';
import { useSuggestion } from './suggestions.js';

const EXPIRED = 'Screenshot expired — open the live browser to see where it is now';

export function takeoverMarkup(msg, i) {
  const t = msg.browserTakeover;
  if (!t || typeof t !== 'object') return '';
  let out = `<div class="qc-takeover"><div class="qc-takeover-note"><i class="bi bi-person-raised-hand"></i><span>${escapeHtml(takeoverNote(t))}</span></div>`;
  if (typeof t.shotUrl === 'string' && t.shotUrl) {
    out += `<button type="button" class="qc-takeover-shot" onclick="quickChatOpenFrames(${i}, 'stuck')">`
      + `<img src="${escapeHtml(t.shotUrl)}" alt="Screenshot of where the order stopped" draggable="false"`
      + ` onerror="quickChatShotExpired(this, '${EXPIRED}', '.qc-takeover-shot')"></button>`;
  }
  out += '<div class="qc-takeover-actions">'
    + '<button type="button" class="btn-primary" onclick="quickChatBrowserTakeover()"><i class="bi bi-display"></i> Take over the browser</button>'
    + '<button type="button" class="btn-secondary" onclick="quickChatBrowserTakeoverDone()"><i class="bi bi-check-lg"></i> I\'m done — resume</button>'
    + '</div></div>';
  return out;
}

export async function quickChatBrowserTakeover() {
  try {
    const answer = await takeoverRequest('POST', '/app/desktop/takeover', {});
    const url = answer && typeof answer.url === 'string' ? answer.url : '';
    if (!url) throw new Error('no session');
    openExternalUrl(takeoverAddress(url, serviceAddress()));
  } catch (e) {
    showToast(`Could not open the live browser: ${failureText(e) || 'please try again'}`, 'error');
  }
}

export async function quickChatBrowserTakeoverDone() {
  await takeoverRequest('POST', '/app/desktop/takeover/done', {}).catch(() => {});
  if (!isSending()) useSuggestion('continue');
}
