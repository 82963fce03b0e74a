// Markers that tell the page's own markup from rendered content.
//
// Markdown from the service or the user is rendered into an element marked
// with MARKDOWN_HOST_ATTR. Sanitised Markdown may still carry attributes such
// as data-*, so the page's delegated click handlers never act on elements
// inside such a host.
export const MARKDOWN_HOST_ATTR = 'data-bf-markdown';

export function isInsideRenderedContent(el) {
  return Boolean(el && typeof el.closest === 'function' && el.closest(`[${MARKDOWN_HOST_ATTR}]`));
}

// The closest element matching the selector that the page itself generated,
// or null.
export function closestGenerated(target, selector) {
  const el = target && typeof target.closest === 'function' ? target.closest(selector) : null;
  if (!el || isInsideRenderedContent(el)) return null;
  return el;
}
