// The composer's mention menu and chips: "@" opens the menu of the user's
// items over the field, the keys or a press pick one, and the pick becomes a
// chip; Backspace right after a chip first highlights it, then removes it.
import { quickChatRequest } from '../core/proxy.js';
import { MENTION_TYPES_ALL, mentionMenuKey, mentionSearchPath, mentionTrigger } from '../core/mention-rules.js';
import { createMentionSearch } from '../core/mention-search.js';
import { announceActiveItem, mentionItemsMarkup, moveActiveItem } from '../core/mention-list.js';
import { insertMentionChip, isMentionChip, textBeforeCaret } from '../core/mention-field.js';
import { chatStore } from './store.js';
import { setChatHooks } from './hooks.js';
import { inputEl, refreshEmptyState, updateSendButton } from './composer.js';

const menuEl = () => document.getElementById('qc-mention-menu');
const listEl = () => document.getElementById('qc-mention-list');
const mention = () => chatStore.get().mention;
const setMention = (partial) => chatStore.set({ mention: { ...mention(), ...partial } });

const search = createMentionSearch({ request: (q) => quickChatRequest('GET', mentionSearchPath(MENTION_TYPES_ALL, q)) });

// A press picks the item without taking the focus from the field.
const pressAttr = (i) => ` onmousedown="event.preventDefault();quickChatSelectMention(${i})"`;

function drawList() {
  const list = listEl();
  if (!list) return;
  const { items, recent, active } = mention();
  list.innerHTML = items.length
    ? mentionItemsMarkup(items, { recent, active, press: pressAttr, idPrefix: list.id })
    : '<div class="qc-mention-empty">No matches.</div>';
  announceActiveItem(list, document.getElementById('qc-input'), active);
}

export function closeMentionMenu() {
  search.cancel();
  setMention({ open: false, items: [], active: -1, range: null });
  menuEl()?.classList.add('hidden');
  document.getElementById('qc-input')?.removeAttribute('aria-activedescendant');
}

function runSearch(query) {
  const reqId = search.start(query, {
    isOpen: () => mention().open,
    onResults: ({ results, recent }) => {
      if (!results.length) {
        closeMentionMenu();
        return;
      }
      setMention({ items: results, recent, active: 0 });
      drawList();
    },
    onFail: closeMentionMenu,
  });
  setMention({ reqId });
  const list = listEl();
  if (list && !mention().items.length) list.innerHTML = '<div class="qc-mention-empty">Searching…</div>';
}

// After every input: open, update or close the menu from the text before
// the caret.
function onMentionInput() {
  const field = inputEl();
  const caret = field ? textBeforeCaret(field) : null;
  const trigger = caret && mentionTrigger(caret.before);
  if (!trigger) {
    if (mention().open) closeMentionMenu();
    return;
  }
  const range = document.createRange();
  range.setStart(caret.node, trigger.at);
  range.setEnd(caret.node, caret.offset);
  setMention({ range, open: true });
  menuEl()?.classList.remove('hidden');
  runSearch(trigger.query);
}

export function quickChatSelectMention(index) {
  const { items, range } = mention();
  const item = items[Number(index)];
  const field = inputEl();
  if (!item || !range || !field || !field.contains(range.startContainer)) {
    closeMentionMenu();
    return;
  }
  insertMentionChip(field, range, item);
  closeMentionMenu();
  refreshEmptyState(field);
  updateSendButton();
}

function onMentionKeydown(e) {
  const m = mention();
  if (!m.open || e.isComposing) return false;
  const menu = menuEl();
  if (!menu || menu.classList.contains('hidden')) {
    // The composer was drawn again (another panel, a new chat) under an open menu.
    closeMentionMenu();
    return false;
  }
  const act = mentionMenuKey(e.key, { count: m.items.length, active: m.active });
  if (!act) return false;
  e.preventDefault();
  if (act.close) closeMentionMenu();
  else if ('move' in act) {
    moveActiveItem(listEl(), m.active, act.move, document.getElementById('qc-input'));
    setMention({ active: act.move });
  } else quickChatSelectMention(act.select);
  return true;
}

function disarmChip() {
  const { armedChip } = mention();
  if (!armedChip) return;
  armedChip.classList.remove('qc-mention-armed');
  setMention({ armedChip: null });
}

// The chip right before a collapsed caret: the field's child before the
// caret offset, or the sibling before a text node the caret starts. Empty
// text and the line break the web view keeps at the end of an emptied line
// hold nothing the user sees, so they do not stand between.
function chipBefore(field, node) {
  let n = node;
  while (n && ((n.nodeType === 3 && n.nodeValue === '') || (n.nodeName === 'BR' && n === field.lastChild))) n = n.previousSibling;
  return isMentionChip(n) ? n : null;
}

export function chipBeforeCaret(field) {
  const sel = globalThis.getSelection?.();
  if (!sel || !sel.rangeCount || !sel.isCollapsed) return null;
  const node = sel.anchorNode;
  const offset = sel.anchorOffset;
  if (node === field) return offset > 0 ? chipBefore(field, field.childNodes[offset - 1]) : null;
  if (node?.nodeType === 3 && offset === 0 && node.parentNode === field) return chipBefore(field, node.previousSibling);
  return null;
}

// Backspace: removes an armed chip, or arms the chip before the caret.
function onChipBackspace(e) {
  const field = inputEl();
  if (!field) return false;
  const { armedChip } = mention();
  if (armedChip && field.contains(armedChip)) {
    e.preventDefault();
    disarmChip();
    armedChip.remove();
    refreshEmptyState(field);
    updateSendButton();
    return true;
  }
  if (armedChip) setMention({ armedChip: null });
  const chip = chipBeforeCaret(field);
  if (!chip) return false;
  e.preventDefault();
  chip.classList.add('qc-mention-armed');
  setMention({ armedChip: chip });
  return true;
}

setChatHooks({
  mentionClose: closeMentionMenu,
  mentionKeydown: onMentionKeydown,
  mentionChipBackspace: onChipBackspace,
  mentionDisarm: disarmChip,
  mentionInput: onMentionInput,
});
