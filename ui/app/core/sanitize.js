// Rendered content (Markdown turned into HTML) enters the page only through
// here: sanitised, stripped of data-* attributes (the page's delegated
// handlers key on those), and wrapped in a host that marks it as rendered
// content, so no delegated handler acts on anything inside it.
import DOMPurify from 'dompurify';
import { Marked } from 'marked';
import { MARKDOWN_HOST_ATTR } from './markup.js';
import { markdownPieces } from './markdown-blocks.js';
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

// ---- Markdown ----
//
// Markdown comes from models, the service and other people. Its HTML keeps
// no script, handler, form or frame, and a link works only when it leads to
// a web address: that one opens in the browser (the page's link handler),
// every other link (javascript:, relative, mail, the app's own scheme) is
// left without an address, so no click inside rendered Markdown can move
// the page itself.

const blockMarked = new Marked({ gfm: true, breaks: true, async: false });
const inlineMarked = new Marked({ gfm: true, breaks: false, async: false });
const documentMarked = new Marked({ gfm: true, breaks: false, async: false });

let markdownPurifier = null;

function purifier() {
  if (markdownPurifier) return markdownPurifier;
  const instance = DOMPurify(globalThis.window);
  instance.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName !== 'A') return;
    const href = node.getAttribute('href');
    node.removeAttribute('target');
    if (href !== null && /^https?:\/\//i.test(href.trim())) {
      node.setAttribute('rel', 'noopener noreferrer');
    } else {
      node.removeAttribute('href');
    }
  });
  markdownPurifier = instance;
  return instance;
}

const MARKDOWN_PURIFY = {
  ALLOW_DATA_ATTR: false,
  FORBID_TAGS: ['form', 'input', 'button', 'textarea', 'select', 'option', 'style', 'iframe', 'object', 'embed', 'base', 'meta', 'link'],
  FORBID_ATTR: ['style', 'formaction', 'action', 'srcset', 'ping'],
};

function purifyMarkdownHtml(html) {
  const p = purifier();
  if (!p.isSupported) throw new Error('no DOM to sanitise in');
  return p.sanitize(html, MARKDOWN_PURIFY);
}

// Markdown text to safe HTML, line breaks kept; the escaped text when
// anything fails. A long text is parsed piece by piece (same result): the
// library's time grows with the square of its input in WebKit.
export function renderMarkdown(text) {
  const source = typeof text === 'string' ? text : String(text ?? '');
  try {
    return purifyMarkdownHtml(markdownPieces(source).map((piece) => blockMarked.parse(piece)).join(''));
  } catch {
    return escapeHtml(source);
  }
}

// A written document (a page): single line breaks stay within a paragraph,
// as Markdown means them.
export function renderMarkdownDocument(text) {
  const source = typeof text === 'string' ? text : String(text ?? '');
  try {
    return purifyMarkdownHtml(documentMarked.parse(source));
  } catch {
    return escapeHtml(source);
  }
}

// One line of Markdown (bold, code, links) without paragraphs or breaks.
export function renderInlineMarkdown(text) {
  const source = typeof text === 'string' ? text : String(text ?? '');
  try {
    return purifyMarkdownHtml(inlineMarked.parseInline(source));
  } catch {
    return escapeHtml(source);
  }
}
