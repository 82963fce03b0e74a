// The mention typeahead for an editable field outside the chat (a task's
// description and comment): "@" opens a floating menu of the user's items,
// the keys and a click pick one, and the pick becomes a chip in the field.
import { quickChatRequest } from './proxy.js';
import { MENTION_TYPES_ALL, mentionMenuKey, mentionSearchPath, mentionTrigger, menuPlacement } from './mention-rules.js';
import { createMentionSearch } from './mention-search.js';
import { announceActiveItem, mentionItemsMarkup, moveActiveItem } from './mention-list.js';
import { fillMentionField, insertMentionChip, insertPlainText, mentionFieldIsEmpty, readMentionField, textBeforeCaret } from './mention-field.js';

export const TYPEAHEAD_EMPTY_CLASS = 'task-ce-empty';
const BLUR_CLOSE_MS = 150;
const WAITING = '<div class="task-mention-loading"><span class="task-mention-spinner"></span>Searching…</div>';

const attached = new WeakMap();

// Attaches the typeahead once per field; answers its handle {getText,
// setText, focus, refreshEmpty, close}. `onSelect(item)` runs after a chip
// went in; its failures are ignored.
export function attachMentionTypeahead(field, menu, list, { types = MENTION_TYPES_ALL, onSelect = null } = {}) {
  if (!field || !menu || !list) return null;
  if (attached.has(field)) return attached.get(field);

  const state = { open: false, items: [], active: -1, recent: false, range: null };
  let blurTimer = null;
  const search = createMentionSearch({ request: (q) => quickChatRequest('GET', mentionSearchPath(types, q, { encodeTypes: true })) });

  const refreshEmpty = () => field.classList.toggle(TYPEAHEAD_EMPTY_CLASS, mentionFieldIsEmpty(field));

  let placedAt = null; // where the field was when the menu was placed

  function place() {
    const rect = field.getBoundingClientRect();
    placedAt = { top: rect.top, left: rect.left };
    const p = menuPlacement(rect, window.innerHeight);
    Object.assign(menu.style, {
      position: 'fixed',
      zIndex: '10002',
      left: `${p.left}px`,
      width: `${p.width}px`,
      top: p.top === undefined ? 'auto' : `${p.top}px`,
      bottom: p.bottom === undefined ? 'auto' : `${p.bottom}px`,
    });
  }

  // Scrolling what holds the field (the dialog or its body) leaves the menu
  // behind, so it closes; the field's own scrolling as the user types does
  // not, nor does a scroll that leaves the field where it was (the web view
  // keeping the view steady while content above it loads).
  function onScroll(e) {
    const t = e.target;
    if (!field.isConnected) {
      // The dialog went away with the menu open.
      close();
      return;
    }
    if (t === field || !(t === document || (t?.nodeType === 1 && t.contains(field)))) return;
    const rect = field.getBoundingClientRect();
    if (!placedAt || Math.abs(rect.top - placedAt.top) > 0.5 || Math.abs(rect.left - placedAt.left) > 0.5) close();
  }

  function close() {
    search.cancel();
    if (state.open) document.removeEventListener('scroll', onScroll, true);
    Object.assign(state, { open: false, items: [], active: -1, range: null });
    menu.hidden = true;
    list.innerHTML = '';
    announceActiveItem(list, field, -1);
  }

  function draw() {
    list.innerHTML = mentionItemsMarkup(state.items, { recent: state.recent, active: state.active, idPrefix: list.id });
    announceActiveItem(list, field, state.active);
  }

  function onInput() {
    refreshEmpty();
    const caret = textBeforeCaret(field);
    const trigger = caret && mentionTrigger(caret.before);
    if (!trigger) {
      if (state.open) close();
      return;
    }
    const range = document.createRange();
    range.setStart(caret.node, trigger.at);
    range.setEnd(caret.node, caret.offset);
    state.range = range;
    if (!state.open) {
      state.open = true;
      document.addEventListener('scroll', onScroll, true);
    }
    place();
    menu.hidden = false;
    search.start(trigger.query, {
      isOpen: () => state.open && field.isConnected,
      onResults: ({ results, recent }) => {
        if (!results.length) {
          close();
          return;
        }
        Object.assign(state, { items: results, recent, active: 0 });
        draw();
        place();
      },
      onFail: close,
    });
    if (!state.items.length) list.innerHTML = WAITING;
  }

  function select(index) {
    const item = state.items[index];
    const range = state.range;
    if (!item || !range || !field.contains(range.startContainer)) {
      close();
      return;
    }
    insertMentionChip(field, range, item);
    close();
    refreshEmpty();
    if (onSelect) {
      try {
        Promise.resolve(onSelect(item)).catch(() => {});
      } catch {
        /* the chip is in; what the caller does with the pick is its own */
      }
    }
  }

  function onKeydown(e) {
    if (!state.open || e.isComposing) return;
    const act = mentionMenuKey(e.key, { count: state.items.length, active: state.active });
    if (!act) return;
    e.preventDefault();
    e.stopPropagation();
    if (act.close) close();
    else if ('move' in act) {
      moveActiveItem(list, state.active, act.move, field);
      state.active = act.move;
    } else select(act.select);
  }

  function onPaste(e) {
    e.preventDefault();
    const text = e.clipboardData?.getData('text/plain') ?? '';
    if (text) insertPlainText(field, text);
    refreshEmpty();
  }

  field.addEventListener('input', onInput);
  field.addEventListener('keydown', onKeydown);
  field.addEventListener('paste', onPaste);
  field.addEventListener('focus', () => {
    if (blurTimer !== null) clearTimeout(blurTimer);
    blurTimer = null;
  });
  field.addEventListener('blur', () => {
    if (blurTimer !== null) clearTimeout(blurTimer);
    blurTimer = setTimeout(() => {
      blurTimer = null;
      close();
    }, BLUR_CLOSE_MS);
  });
  // Pressing the menu keeps the focus (and the caret) in the field.
  menu.addEventListener('mousedown', (e) => e.preventDefault());
  list.addEventListener('click', (e) => {
    const button = e.target?.closest?.('[data-mi]');
    if (button && list.contains(button)) select(Number(button.getAttribute('data-mi')));
  });

  const handle = {
    getText: () => readMentionField(field).text,
    setText(text) {
      fillMentionField(field, text);
      refreshEmpty();
    },
    focus: () => field.focus(),
    refreshEmpty,
    close,
  };
  refreshEmpty();
  attached.set(field, handle);
  return handle;
}
