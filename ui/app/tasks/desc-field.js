// The description and comment fields: editable text with mention chips,
// read back as text with mention tokens, and filled only with text nodes and
// chips (never with markup taken from the text).
import { mentionChipMarkup, mentionToken } from '../core/mentions.js';

const TOKEN = /@\[(Task|Page|File|Repo|Stash): ([^\]]*)\]/g;

function chipNode(type, label) {
  const t = document.createElement('template');
  t.innerHTML = mentionChipMarkup(type, label, '', { editable: true });
  return t.content.firstElementChild;
}

export function fillField(el, text) {
  el.replaceChildren();
  const source = String(text ?? '');
  let at = 0;
  for (const m of source.matchAll(TOKEN)) {
    if (m.index > at) el.appendChild(document.createTextNode(source.slice(at, m.index)));
    el.appendChild(chipNode(m[1].toLowerCase(), m[2]));
    at = m.index + m[0].length;
  }
  if (at < source.length) el.appendChild(document.createTextNode(source.slice(at)));
  refreshEmpty(el);
}

// The field's text, chips written as tokens, line breaks kept.
export function fieldText(el) {
  if (!el) return '';
  let out = '';
  const walk = (node) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) out += child.nodeValue;
      else if (child.nodeType === 1) {
        if (child.classList.contains('qc-mention-chip')) {
          out += mentionToken(child.getAttribute('data-type'), child.getAttribute('data-label') ?? child.textContent);
        } else if (child.tagName === 'BR') out += '\n';
        else {
          const block = child.tagName === 'DIV' || child.tagName === 'P';
          if (block && out && !out.endsWith('\n')) out += '\n';
          walk(child);
        }
      }
    }
  };
  walk(el);
  return out.replace(/\u00a0/g, ' ');
}

export function refreshEmpty(el) {
  el.classList.toggle('is-empty', !el.textContent.trim() && !el.querySelector('.qc-mention-chip'));
}

export function caretAtEnd(el) {
  el.focus();
  const range = document.createRange();
  range.selectNodeContents(el);
  range.collapse(false);
  const sel = window.getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

// Inserts plain text at the caret when it is inside the field, else at the
// end, with a space before it unless the text before ends in whitespace.
export function insertTextAtCaret(el, text) {
  const sel = window.getSelection();
  let range = sel && sel.rangeCount ? sel.getRangeAt(0) : null;
  if (!range || !el.contains(range.startContainer)) {
    range = document.createRange();
    range.selectNodeContents(el);
    range.collapse(false);
  }
  const before = fieldText(el);
  const node = document.createTextNode(before && !/\s$/.test(before) ? ` ${text}` : text);
  range.insertNode(node);
  range.setStartAfter(node);
  range.collapse(true);
  sel?.removeAllRanges();
  sel?.addRange(range);
  refreshEmpty(el);
}
