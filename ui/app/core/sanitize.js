// Rendered content (Markdown turned into HTML) enters the page only through
// here: sanitised, stripped of data-* attributes (the page's delegated
// handlers key on those), and wrapped in a host that marks it as rendered
// content, so no delegated handler acts on anything inside it.
import DOMPurify from 'dompurify';
import { MARKDOWN_HOST_ATTR } from './markup.js';
import { escapeHtml } from './text.js';

export function sanitizeRenderedHtml(html) {
  // Without a DOM to sanitise in, show the text rather than trust it.
  if (!DOMPurify.isSupported) return escapeHtml(String(html ?? ''));
  return DOMPurify.sanitize(String(html ?? ''), { ALLOW_DATA_ATTR: false });
}

// Markup for a block of rendered content, ready for innerHTML.
export function renderedContentHost(html, className = '') {
  const cls = className ? ` class="${String(className).replace(/[^\w -]/g, '')}"` : '';
  return `<div ${MARKDOWN_HOST_ATTR}${cls}>${sanitizeRenderedHtml(html)}</div>`;
}
