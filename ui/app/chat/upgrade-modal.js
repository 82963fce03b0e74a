// The dialogs for a locked model: what unlocks it, and what the model
// provider is. Each is made when opened and removed when closed; only one
// of each at a time.
import { escapeHtml } from '../core/text.js';
import { openExternalUrl } from '../core/external.js';
import { providerIconMarkup } from './model-icons.js';
import { serviceAddress } from '../core/service-address.js';

// The model provider's site, linked from its information dialog.
export const PROVIDER_SITE = { name: 'openrouter.ai', url: 'https://openrouter.ai' };

// A chat dialog made when opened and removed when closed (its close
// button, the backdrop, Escape); opening it again replaces the first.
export function chatDialog(id, labelledBy, inner, onClose) {
  document.getElementById(id)?.remove();
  const el = document.createElement('div');
  el.id = id;
  el.className = 'quick-overlay qc-modal-overlay';
  el.setAttribute('role', 'dialog');
  el.setAttribute('aria-modal', 'true');
  el.setAttribute('aria-label', labelledBy);
  el.innerHTML = `<div class="quick-overlay-panel qc-modal-panel">${inner}</div>`;
  const close = () => {
    document.removeEventListener('keydown', onKey, true);
    el.remove();
    onClose?.();
  };
  const onKey = (e) => {
    if (e.key !== 'Escape') return;
    // The topmost dialog takes Escape.
    const shown = [...document.querySelectorAll('.qc-modal-overlay')];
    if (shown[shown.length - 1] !== el) return;
    e.stopPropagation();
    close();
  };
  el.addEventListener('click', (e) => {
    if (e.target === el || e.target.closest('[data-qc-close]')) close();
  });
  document.addEventListener('keydown', onKey, true);
  document.body.appendChild(el);
  return { el, close };
}

export function openModelUpgradeModal(modelId, reason) {
  const id = typeof modelId === 'string' ? modelId : '';
  const chip = `<span class="task-model-chip" title="${escapeHtml(`Model: ${id}`)}">${providerIconMarkup(id)}${escapeHtml(id || 'This model')}</span>`;
  const credit = reason === 'needs_credit';
  const title = credit ? 'Add credit to use premium models' : 'Unlock more models';
  const text = credit
    ? `${chip} needs AI credit. Top up your balance in Team Settings to run premium models on your Corvane-managed key; basic models stay free.`
    : `${chip} is a premium model and needs extra set up in order to be accessed. Corvane works with OpenRouter to make this model (and hundreds of others) available. `
      + '<button type="button" class="qc-link-btn" data-qc-openrouter>What is OpenRouter?</button><br><br>'
      + 'Generate a Corvane-managed key in seconds to access this model (and hundreds of others) or add your own key (for free).';
  const { el, close } = chatDialog('qc-model-upgrade-modal', 'Unlock more models', `
    <div class="quick-overlay-header"><span class="quick-overlay-title">${escapeHtml(title)}</span><button type="button" class="quick-overlay-close" data-qc-close aria-label="Close">✕</button></div>
    <div class="quick-overlay-body"><p class="qc-modal-text">${text}</p>
      <div class="qc-modal-actions"><button type="button" class="btn-secondary" data-qc-close>Not now</button>
      <button type="button" class="btn-primary" data-qc-upgrade>${credit ? 'Add credit' : 'Set up now'}</button></div></div>`);
  el.querySelector('[data-qc-upgrade]').addEventListener('click', () => {
    close();
    openExternalUrl(`${serviceAddress()}/app/extension/settings?open=openrouter#sec-team-settings`);
  });
  el.querySelector('[data-qc-openrouter]')?.addEventListener('click', (e) => {
    e.preventDefault();
    openOpenRouterInfoModal();
  });
}

export function openOpenRouterInfoModal() {
  const { el } = chatDialog('qc-openrouter-info-modal', 'What is OpenRouter?', `
    <div class="quick-overlay-header"><span class="quick-overlay-title">What is OpenRouter?</span><button type="button" class="quick-overlay-close" data-qc-close aria-label="Close">✕</button></div>
    <div class="quick-overlay-body"><p class="qc-modal-text">OpenRouter is like a single doorway to hundreds of AI models — from OpenAI, Anthropic, Google, and many more — all in one place. Instead of signing up with each AI company one by one, you connect once and Corvane can use any of them for your chats and tasks.<br><br>Creating an OpenRouter account is free, and Corvane can even set one up for you in a couple of taps. You only pay for the premium models you actually use.<br><br>
      <button type="button" class="qc-link-btn" data-qc-provider-site>Learn more at ${escapeHtml(PROVIDER_SITE.name)} →</button></p></div>`);
  el.style.zIndex = '1100';
  el.querySelector('[data-qc-provider-site]').addEventListener('click', (e) => {
    e.preventDefault();
    openExternalUrl(PROVIDER_SITE.url);
  });
}
