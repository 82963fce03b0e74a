// The description and comment fields: editable text with mention chips,
// read back as text with mention tokens, and filled only with text nodes and
// chips (never with markup taken from the text).
import { fillMentionField, mentionFieldIsEmpty, readMentionField } from '../core/mention-field.js';
import { TYPEAHEAD_EMPTY_CLASS } from '../core/mention-typeahead.js';

export function fillField(el, text) {
  fillMentionField(el, text);
  refreshEmpty(el);
}

// The field's text, chips written as tokens, line breaks kept.
export const fieldText = (el) => (el ? readMentionField(el).text : '');

export function refreshEmpty(el) {
  el.classList.toggle(TYPEAHEAD_EMPTY_CLASS, mentionFieldIsEmpty(el));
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
