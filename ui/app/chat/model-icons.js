// A model's provider as a small picture: the provider's icon from the
// service's brand assets, or a coloured letter chip for providers without
// one. Also used by the task and runbook model menus.
import { escapeHtml } from '../core/text.js';
import { serviceBaseUrl } from '../core/service-address.js';
import { letterHue, providerSlug, PROVIDERS_WITH_ICON } from './format.js';

export function providerIconMarkup(modelId) {
  const slug = providerSlug(modelId);
  if (PROVIDERS_WITH_ICON.has(slug)) {
    const src = `${serviceBaseUrl()}/brand-assets/model-providers/${encodeURIComponent(slug)}.svg`;
    return `<img class="qc-mi-icon" src="${escapeHtml(src)}" alt="" loading="lazy">`;
  }
  const letter = slug ? Array.from(slug)[0].toUpperCase() : '?';
  return `<span class="qc-mi-chip" style="background:hsl(${letterHue(slug)}, 42%, 42%)">${escapeHtml(letter)}</span>`;
}
