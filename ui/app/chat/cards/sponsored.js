// The sponsored card under a reply: its body drawn inline or in a
// sandboxed frame, the "Sponsored" label with its dialogs, and feedback.
import { escapeHtml } from '../../core/text.js';
import { quickChatRequest } from '../../core/proxy.js';
import { openExternalUrl } from '../../core/external.js';
import { chatDialog } from '../upgrade-modal.js';
import { adBodyMarkup, adFrameDocument, pageIsLight } from './sponsored-frame.js';
import { failureText } from './card-state.js';
import { knownFrameHeight } from './sponsored-impressions.js';

// The frame may open the card's link in the browser, and run its own
// height report in an opaque origin; nothing else.
export const AD_FRAME_SANDBOX = 'allow-scripts allow-popups allow-popups-to-escape-sandbox';

const frameHeight = (id) => {
  const h = knownFrameHeight(id);
  return h === null ? '' : ` style="height:${h}px"`;
};

const THUMBS_DOWN = '<i class="bi bi-hand-thumbs-down"></i>';

export function adMarkup(msg) {
  const ad = msg.ad;
  if (!ad || typeof ad !== 'object' || typeof ad.impUrl !== 'string' || !ad.impUrl) return '';
  const attr = (v) => escapeHtml(typeof v === 'string' || typeof v === 'number' ? v : '');
  const body = ad.renderMode === 'inline'
    ? `<div class="qc-ad-body">${adBodyMarkup(ad)}</div>`
    : `<iframe class="qc-ad-iframe" data-qc-ad-iframe="${attr(ad.impUrl)}" sandbox="${AD_FRAME_SANDBOX}" title="Sponsored"${frameHeight(ad.impUrl)}`
      + ` srcdoc="${escapeHtml(adFrameDocument(ad, pageIsLight()))}"></iframe>`;
  return `<div class="qc-ad-card" data-qc-ad-imp="${attr(ad.impUrl)}" data-qc-ad-session="${attr(ad.sessionId)}"`
    + ` data-qc-ad-provider="${attr(ad.provider || 'gravity')}" data-qc-ad-placement="${attr(ad.placementId)}" data-qc-ad-clickurl="${attr(ad.clickUrl)}"`
    + ' onclick="quickChatOpenAdClickUrl(event, this)">'
    + '<div class="qc-ad-label">Sponsored'
    + '<button type="button" class="qc-ad-info" title="Why am I seeing this?" aria-label="Why am I seeing this?" onclick="quickChatShowAdSponsorInfo(event)"><i class="bi bi-question-circle"></i></button>'
    + '<button type="button" class="qc-ad-remove" title="Remove these ads by upgrading" aria-label="Remove these ads by upgrading" onclick="quickChatShowAdUpgrade(event)"><i class="bi bi-x-lg"></i></button>'
    + `</div>${body}<div class="qc-ad-feedback">`
    + '<button type="button" class="qc-ad-fb" data-qc-ad-fb="up" title="I like this ad" aria-label="I like this ad" onclick="quickChatSubmitAdFeedback(event, this)"><i class="bi bi-hand-thumbs-up"></i></button>'
    + `<button type="button" class="qc-ad-fb" data-qc-ad-fb="down" title="I don't like this ad" aria-label="I don't like this ad" onclick="quickChatSubmitAdFeedback(event, this)">${THUMBS_DOWN}</button>`
    + '</div></div>';
}

const OWN_CONTROLS = '[data-qc-ad-fb], .qc-ad-info, .qc-ad-remove';

export function quickChatOpenAdClickUrl(event, card) {
  if (event?.target?.closest?.(OWN_CONTROLS)) return;
  const url = card?.getAttribute?.('data-qc-ad-clickurl');
  if (url) openExternalUrl(url);
}

export function quickChatSubmitAdFeedback(event, button) {
  event?.stopPropagation?.();
  const card = button?.closest?.('.qc-ad-card');
  if (!card) return;
  const d = card.dataset;
  if (!d.qcAdSession || !d.qcAdImp) return;
  for (const b of card.querySelectorAll('[data-qc-ad-fb]')) b.classList.toggle('sel', b === button);
  quickChatRequest('POST', '/app/quick-chat/ad-feedback', {
    provider: d.qcAdProvider || 'gravity',
    sessionId: d.qcAdSession,
    impUrl: d.qcAdImp,
    placementId: d.qcAdPlacement || '',
    sentiment: button.getAttribute('data-qc-ad-fb') === 'up' ? 'up' : 'down',
  }).catch(() => {});
}

export function quickChatShowAdSponsorInfo(event) {
  event?.stopPropagation?.();
  chatDialog('qc-ad-info-modal', 'Why am I seeing ads?', `
    <div class="quick-overlay-header"><span class="quick-overlay-title">Why am I seeing ads?</span><button type="button" class="quick-overlay-close" data-qc-close aria-label="Close">✕</button></div>
    <div class="quick-overlay-body"><p class="qc-modal-text">Corvane is supported by sponsors to make productivity accessible to the world at the lowest price possible — free.<br><br>If you don't like an ad, click the ${THUMBS_DOWN} to let us know so we can improve your experience.</p></div>`);
}

export function quickChatShowAdUpgrade(event) {
  event?.stopPropagation?.();
  const { el, close } = chatDialog('qc-ad-upgrade-modal', 'Remove these ads by upgrading to a paid plan', `
    <div class="quick-overlay-header"><span class="quick-overlay-title">Remove these ads by upgrading to a paid plan</span><button type="button" class="quick-overlay-close" data-qc-close aria-label="Close">✕</button></div>
    <div class="quick-overlay-body"><p class="qc-modal-text">Corvane is free with ads. Upgrade to an ad-free plan and unlock scheduled tasks and more.</p>
      <div class="qc-modal-actions"><button type="button" class="btn-secondary" data-qc-close>No thanks</button>
      <button type="button" class="btn-primary" data-qc-ad-upgrade>Upgrade</button></div></div>`);
  const upgrade = el.querySelector('[data-qc-ad-upgrade]');
  upgrade.addEventListener('click', () => quickChatBeginAdUpgradeCheckout(upgrade, close));
}

export async function quickChatBeginAdUpgradeCheckout(button, close) {
  const label = button?.textContent || '';
  if (button) {
    button.disabled = true;
    button.textContent = 'Redirecting…';
  }
  try {
    const answer = await quickChatRequest('POST', '/app/billing/checkout-session', { planType: 'monthly' });
    const url = answer && typeof answer.checkoutUrl === 'string' ? answer.checkoutUrl : '';
    if (!url) throw new Error('Checkout URL was not returned.');
    openExternalUrl(url);
    if (typeof close === 'function') close();
  } catch (e) {
    if (button) {
      button.disabled = false;
      button.textContent = label || 'Try Again';
    }
    window.alert(`Checkout failed: ${failureText(e) || 'unknown error'}`);
  }
}
