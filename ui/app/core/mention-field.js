// An editable field that holds text and mention chips (the chat's composer,
// a task's description and comment): read back as text with mention tokens,
// filled from such a text, and the chip placed where the user picked it.
import { cleanMentionLabel, mentionChipMarkup, mentionToken, textToChipsMarkup } from './mentions.js';

export const isMentionChip = (node) => node?.nodeType === 1 && node.classList.contains('qc-mention-chip');

// The field's content as {text, mentions}: chips become their tokens (and a
// mention when they carry an id), line breaks and blocks become line breaks,
// no-break spaces spaces; trailing line breaks are dropped.
export function readMentionField(el) {
  const mentions = [];
  let text = '';
  const walk = (node, block = false) => {
    for (const child of node.childNodes) {
      if (child.nodeType === 3) {
        text += child.nodeValue;
      } else if (child.nodeType === 1) {
        if (isMentionChip(child)) {
          const type = child.getAttribute('data-type') || 'task';
          const label = cleanMentionLabel(child.getAttribute('data-label'));
          text += mentionToken(type, label);
          const id = child.getAttribute('data-id');
          if (id) mentions.push({ type, id, label });
        } else if (child.nodeName === 'BR') {
          // A block's last break only holds its line open.
          if (!(block && child === node.lastChild)) text += '\n';
        } else if (child.nodeName === 'DIV') {
          // The web view puts each new line typed after the first in a
          // block of its own: the block starts a line too.
          if (text && !text.endsWith('\n')) text += '\n';
          walk(child, true);
          text += '\n';
        } else {
          walk(child);
        }
      }
    }
  };
  if (el) walk(el);
  return { text: text.replace(/\u00a0/g, ' ').replace(/\n+$/, ''), mentions };
}

// Blank text and no chip.
export function mentionFieldIsEmpty(el) {
  if (!el) return true;
  if (el.querySelector('.qc-mention-chip')) return false;
  return readMentionField(el).text.trim() === '';
}

// Replaces the field's content: the text escaped, its tokens as chips
// (taking ids from the mention list where an entry agrees).
export function fillMentionField(el, text, mentions = []) {
  if (el) el.innerHTML = textToChipsMarkup(text, mentions, { editable: true });
}

function placeCaret(range) {
  const sel = globalThis.getSelection?.();
  if (!sel) return;
  sel.removeAllRanges();
  sel.addRange(range);
}

export function caretToEnd(el) {
  const range = document.createRange();
  range.selectNodeContents(el);
  range.collapse(false);
  placeCaret(range);
}

// The text the caret sits in, up to the caret, when the selection is
// collapsed inside a text node of the field: {node, offset, before}.
export function textBeforeCaret(field) {
  const sel = globalThis.getSelection?.();
  if (!sel || !sel.rangeCount || !sel.isCollapsed) return null;
  const node = sel.anchorNode;
  if (!node || node.nodeType !== 3 || !field.contains(node)) return null;
  return { node, offset: sel.anchorOffset, before: node.nodeValue.slice(0, sel.anchorOffset) };
}

function chipNode(item) {
  const t = document.createElement('template');
  t.innerHTML = mentionChipMarkup(item.type || 'task', item.label, item.id ?? '', { editable: true });
  return t.content.firstElementChild;
}

// Replaces the range (from the "@" to the caret) by a chip for the item and
// one space, and puts the caret after that space.
export function insertMentionChip(field, range, item) {
  range.deleteContents();
  const chip = chipNode(item);
  const space = document.createTextNode(' ');
  range.insertNode(space);
  range.insertNode(chip);
  field.focus();
  const after = document.createRange();
  after.setStart(space, 1);
  after.collapse(true);
  placeCaret(after);
  return chip;
}

// Plain text at the caret (a paste without its markup).
export function insertPlainText(field, text) {
  let inserted = false;
  try {
    inserted = document.execCommand?.('insertText', false, text) === true;
  } catch {
    inserted = false;
  }
  if (inserted) return;
  const sel = globalThis.getSelection?.();
  const node = document.createTextNode(text);
  if (sel && sel.rangeCount && field.contains(sel.getRangeAt(0).commonAncestorContainer)) {
    const range = sel.getRangeAt(0);
    range.deleteContents();
    range.insertNode(node);
    range.setStartAfter(node);
    range.collapse(true);
    placeCaret(range);
  } else {
    field.appendChild(node);
    caretToEnd(field);
  }
}
