// In-place updates of generated markup, so that long lists and live
// updates touch only what changed: a region is rewritten only when its
// markup differs, and a keyed list keeps every row whose markup is the same
// (moving it when the order changed), replacing only the rows that differ.

const written = new WeakMap(); // element -> the markup it was last given

// Sets the element's content unless it already holds exactly this markup.
// True when it wrote.
export function setMarkup(el, html) {
  if (!el) return false;
  if (written.get(el) === html) return false;
  el.innerHTML = html;
  written.set(el, html);
  return true;
}

function fromMarkup(html) {
  const tpl = document.createElement('template');
  tpl.innerHTML = html.trim();
  return tpl.content.firstElementChild;
}

// Makes the container's children the given rows, in order. Each row is
// {key, html} where html is the markup of exactly one element; rows are
// matched to existing children by their `data-key`.
export function patchKeyed(container, rows) {
  if (!container) return;
  written.delete(container); // its content is now the rows, not a region's markup
  const existing = new Map();
  for (const child of [...container.children]) {
    const key = child.getAttribute('data-key');
    if (key !== null && written.has(child) && !existing.has(key)) existing.set(key, child);
    else child.remove();
  }
  let index = 0;
  for (const { key, html } of rows) {
    const k = String(key);
    let el = existing.get(k);
    existing.delete(k);
    if (!el || written.get(el) !== html) {
      // A changed row leaves now, so the rows after it need not move.
      const stale = el;
      el = fromMarkup(html);
      if (stale && el) stale.replaceWith(el);
      else stale?.remove();
      if (!el) continue;
      el.setAttribute('data-key', k);
      written.set(el, html);
    }
    const at = container.children[index] || null;
    if (at !== el) container.insertBefore(el, at);
    index += 1;
  }
  for (const stale of existing.values()) stale.remove();
}

// Forgets what a region was given, so its next setMarkup writes (after
// something else replaced its content).
export function forgetMarkup(el) {
  if (el) written.delete(el);
}

// ---- node by node ----

let inertHolder = null;

// An element of the document templates parse into: markup given to it runs
// no script and loads nothing, as with the sanitiser's own parse.
function parsed(html) {
  inertHolder ??= document.createElement('template').content.ownerDocument.createElement('div');
  inertHolder.innerHTML = html;
  return inertHolder;
}

const sameKind = (a, b) => a.nodeType === b.nodeType && a.nodeName === b.nodeName;

function patchAttributes(target, source) {
  for (const { name } of [...target.attributes]) if (!source.hasAttribute(name)) target.removeAttribute(name);
  for (const { name, value } of source.attributes) if (target.getAttribute(name) !== value) target.setAttribute(name, value);
}

function patchChildren(target, source) {
  let at = target.firstChild;
  for (let from = source.firstChild; from; from = from.nextSibling) {
    if (at && sameKind(at, from)) {
      if (at.nodeType === Node.ELEMENT_NODE) {
        patchAttributes(at, from);
        patchChildren(at, from);
      } else if (at.nodeValue !== from.nodeValue) {
        at.nodeValue = from.nodeValue;
      }
      at = at.nextSibling;
    } else {
      target.insertBefore(target.ownerDocument.importNode(from, true), at);
    }
  }
  while (at) {
    const next = at.nextSibling;
    at.remove();
    at = next;
  }
}

// Brings the element's content to what `el.innerHTML = html` would give,
// keeping every node that stays as it was: a text that grew is one text
// node given its new value, an element of the same kind keeps its place
// and has its attributes and children brought up in turn, and only what
// differs is added or removed. For markup that is safe to put in innerHTML.
// True when it changed anything.
export function patchMarkup(el, html) {
  if (!el || written.get(el) === html) return false;
  const source = parsed(html);
  patchChildren(el, source);
  source.textContent = '';
  written.set(el, html);
  return true;
}
